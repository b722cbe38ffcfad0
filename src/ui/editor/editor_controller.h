#pragma once

// The editor screen's hold on the open project: what its bar shows, the
// autosave while the project is open, and leaving, which saves the project
// (or removes it when it was left untouched) before the store is closed.
// Interface thread only.

#include "autosave.h"
#include "desktop_project_store.h"
#include "editor_store.h"
#include "toast.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace ruvo {

class EditorController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the application state")
    Q_PROPERTY(QString projectName READ projectName NOTIFY changed)
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY changed)
    Q_PROPERTY(bool canRedo READ canRedo NOTIFY changed)
    Q_PROPERTY(int itemCount READ itemCount NOTIFY changed)
    Q_PROPERTY(bool leaving READ leaving NOTIFY leavingChanged)
  public:
    using TimerFactory = std::function<std::unique_ptr<RestartableTimer>()>;

    EditorController(EditorStore& editor, DesktopProjectStore& store, Toast& toast,
                     TimerFactory timers, QObject* parent = nullptr);
    ~EditorController() override;

    // Opens the project in the store and starts its autosave.
    void begin(Snapshot project);

    QString projectName() const;
    bool canUndo() const { return m_editor.canUndo(); }
    bool canRedo() const { return m_editor.canRedo(); }
    int itemCount() const;
    bool leaving() const { return m_leaving; }

    // A text at the playhead on the text track.
    Q_INVOKABLE void addText(const QString& text);
    Q_INVOKABLE void undo() { m_editor.undo(); }
    Q_INVOKABLE void redo() { m_editor.redo(); }
    // Stops playback, saves or removes the project, then closes the store and
    // emits left(); on failure shows the error and stays.
    Q_INVOKABLE void leave();

  signals:
    void changed();
    void leavingChanged();
    void left();

  private:
    void finishLeaving(const Outcome<std::monostate>& outcome);

    EditorStore& m_editor;
    DesktopProjectStore& m_store;
    Toast& m_toast;
    TimerFactory m_timers;
    std::unique_ptr<RestartableTimer> m_autosaveTimer;
    std::unique_ptr<Autosave> m_autosave;
    int m_subscription;
    bool m_leaving = false;
};

} // namespace ruvo
