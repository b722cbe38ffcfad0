#pragma once

// The tool bar's decision table: which tools show for the selection, what
// each one looks like, what pressing it runs and when it is enabled; and the
// QML-facing model that binds that table to the open project. Interface
// thread only.

#include "editor_store.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ruvo {

class EditorController;

struct Tool {
    std::string id;
    std::string icon;
    std::string label;
    // The editor controller's invokable that pressing the tool runs, and its
    // one text argument when it takes one ("" otherwise).
    std::string invoke;
    std::string argument;
    bool takesArgument = false;
    // The panel the tool toggles, "" for a command; it shows active while open.
    std::string panel;
    bool enabled = true;
    bool active = false;
    bool operator==(const Tool&) const = default;
};

// The tools for a selection, in bar order. A selection that names no item
// counts as nothing selected.
std::vector<Tool> toolSet(const Project& project, const std::optional<std::string>& selectedId,
                          bool playing, std::string_view openPanel);

class ToolBar : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(ToolBarModel)
    Q_PROPERTY(ruvo::EditorController* editor READ editor WRITE setEditor NOTIFY editorChanged)
    // The editor's open panel kind; the view binds it so active tools follow.
    Q_PROPERTY(QString openPanel READ openPanel WRITE setOpenPanel NOTIFY toolsChanged)
    // Each entry: id, icon, label, enabled, active.
    Q_PROPERTY(QVariantList tools READ tools NOTIFY toolsChanged)
  public:
    explicit ToolBar(QObject* parent = nullptr);
    ~ToolBar() override;

    EditorController* editor() const { return m_editor; }
    void setEditor(EditorController* editor);
    // For tests that drive a store without an editor screen.
    void setStore(EditorStore* store);

    QString openPanel() const { return m_openPanel; }
    void setOpenPanel(const QString& kind);
    QVariantList tools() const;
    const std::vector<Tool>& table() const { return m_tools; }

    // Runs the tool's action on the editor controller when it is enabled.
    Q_INVOKABLE void trigger(const QString& id);

  signals:
    void editorChanged();
    void toolsChanged();
    // Every action run, also without an editor (the tests' view of it).
    void triggered(const QString& invoke, const QString& argument);

  private:
    void refresh();

    EditorController* m_editor = nullptr;
    EditorStore* m_store = nullptr;
    int m_subscription = 0;
    QString m_openPanel;
    std::vector<Tool> m_tools;
};

} // namespace ruvo
