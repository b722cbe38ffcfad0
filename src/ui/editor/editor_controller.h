#pragma once

// The editor screen's hold on the open project: what its bar shows, the
// autosave while the project is open, the sheets it opens (text entry and
// export), and leaving, which saves the project (or removes it when it was
// left untouched) before the store is closed. Interface thread only.

#include "autosave.h"
#include "desktop_project_store.h"
#include "editor_store.h"
#include "export_dialog.h"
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
    Q_PROPERTY(bool textEntryOpen READ textEntryOpen NOTIFY sheetChanged)
    Q_PROPERTY(ruvo::exporting::ExportDialog* exportDialog READ exportDialog NOTIFY sheetChanged)
    Q_PROPERTY(bool shortcutsEnabled READ shortcutsEnabled NOTIFY sheetChanged)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY changed)
    Q_PROPERTY(bool canExport READ canExport NOTIFY changed)
  public:
    using TimerFactory = std::function<std::unique_ptr<RestartableTimer>()>;

    // What an export dialog opened here runs and saves with.
    struct Exporting {
        exporting::ExportRunner run;
        exporting::VideoSaver save;
    };

    EditorController(EditorStore& editor, DesktopProjectStore& store, Toast& toast,
                     TimerFactory timers, Exporting exporting, QObject* parent = nullptr);
    ~EditorController() override;

    // Opens the project in the store and starts its autosave.
    void begin(Snapshot project);

    // The open project's store, for the views and panels that edit it.
    EditorStore& store() { return m_editor; }

    QString projectName() const;
    bool canUndo() const { return m_editor.canUndo(); }
    bool canRedo() const { return m_editor.canRedo(); }
    int itemCount() const;
    bool leaving() const { return m_leaving; }
    bool textEntryOpen() const { return m_textEntryOpen; }
    // The open export sheet's model, or null.
    exporting::ExportDialog* exportDialog() const { return m_exportDialog; }
    // The editor's own keys are off while a sheet has the keyboard.
    bool shortcutsEnabled() const { return !m_textEntryOpen && !m_exportDialog; }
    bool hasSelection() const { return m_editor.selectedId().has_value(); }
    // An empty project has nothing to export.
    bool canExport() const;

    // A text at the playhead on the text track.
    Q_INVOKABLE void addText(const QString& text);
    Q_INVOKABLE void openTextEntry() { setTextEntryOpen(true); }
    Q_INVOKABLE void closeTextEntry() { setTextEntryOpen(false); }
    // The text entry's "Listo": the text is added and the sheet closes.
    Q_INVOKABLE void finishTextEntry(const QString& text);
    // Pauses playback and opens the export sheet over the project as it is
    // now; the sheet closes when its dialog asks to.
    Q_INVOKABLE void openExport();
    // The Escape key of the editor: clears the selection.
    Q_INVOKABLE void escape() { m_editor.select(std::nullopt); }
    Q_INVOKABLE void undo() { m_editor.undo(); }
    Q_INVOKABLE void redo() { m_editor.redo(); }
    // Stops playback, saves or removes the project, then closes the store and
    // emits left(); on failure shows the error and stays.
    Q_INVOKABLE void leave();

  signals:
    void changed();
    void leavingChanged();
    void sheetChanged();
    void left();

  private:
    void finishLeaving(const Outcome<std::monostate>& outcome);
    void setTextEntryOpen(bool open);
    void closeExport();

    EditorStore& m_editor;
    DesktopProjectStore& m_store;
    Toast& m_toast;
    TimerFactory m_timers;
    Exporting m_exporting;
    std::unique_ptr<RestartableTimer> m_autosaveTimer;
    std::unique_ptr<Autosave> m_autosave;
    int m_subscription;
    bool m_leaving = false;
    bool m_textEntryOpen = false;
    exporting::ExportDialog* m_exportDialog = nullptr; // a child of this
};

} // namespace ruvo
