#pragma once

// The tool bar's decision table: which tools show for the selection, what
// each one looks like, what pressing it runs and when it is enabled; and the
// QML-facing model that binds that table to the open project. Interface
// thread only.

#include "editor_store.h"
#include "row_model.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ruvo {

class EditingController;
class ImportController;
class SheetsController;

// What pressing a tool runs, on the controller of its subject.
enum class ToolCommand {
    SelectUnderPlayhead, // editing; the panel to open after, or ""
    TogglePanel,         // editing; the panel
    OpenTextEntry,       // sheets
    EditText,            // sheets; the text item
    PickFiles,           // import; the picker request
    Split,               // editing
    Duplicate,           // editing
    DeleteSelected,      // editing
    ToggleMute,          // editing
    ExtractAudio,        // editing
    Freeze,              // editing
};
// The command's name as the controller's method is called ("togglePanel").
std::string_view toolCommandName(ToolCommand command);

struct Tool {
    std::string id;
    std::string icon;
    std::string label;
    // What pressing the tool runs, and its one text argument ("" for none).
    ToolCommand command = ToolCommand::Split;
    std::string argument;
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
    Q_PROPERTY(ruvo::EditingController* editing READ editing WRITE setEditing NOTIFY editingChanged)
    Q_PROPERTY(ruvo::ImportController* imports MEMBER m_imports NOTIFY editingChanged)
    Q_PROPERTY(ruvo::SheetsController* sheets MEMBER m_sheets NOTIFY editingChanged)
    // The editor's open panel kind; the view binds it so active tools follow.
    Q_PROPERTY(QString openPanel READ openPanel WRITE setOpenPanel NOTIFY toolsChanged)
    // Roles: toolId, toolIcon, toolLabel, toolEnabled, toolActive.
    Q_PROPERTY(ruvo::RowModel* tools READ tools CONSTANT)
  public:
    explicit ToolBar(QObject* parent = nullptr);
    ~ToolBar() override;

    EditingController* editing() const { return m_editing; }
    void setEditing(EditingController* editing);
    // For tests that drive a store without an editor screen.
    void setStore(EditorStore* store);

    QString openPanel() const { return m_openPanel; }
    void setOpenPanel(const QString& kind);
    RowModel* tools() { return &m_rows; }
    const std::vector<Tool>& table() const { return m_tools; }

    // Runs the tool's action on the controller of its subject when it is
    // enabled.
    Q_INVOKABLE void trigger(const QString& id);

  signals:
    void editingChanged();
    void toolsChanged();
    // Every action run, also without the controllers (the tests' view of
    // it), by the command's name.
    void triggered(const QString& invoke, const QString& argument);

  private:
    void refresh();

    void run(const Tool& tool) const;

    EditingController* m_editing = nullptr;
    ImportController* m_imports = nullptr;
    SheetsController* m_sheets = nullptr;
    EditorStore* m_store = nullptr;
    StoreSubscription m_subscription;
    QString m_openPanel;
    std::vector<Tool> m_tools;
    RowModel m_rows{{"toolId", "toolIcon", "toolLabel", "toolEnabled", "toolActive"}};
};

} // namespace ruvo
