#pragma once

// The editor screen's commands and state over the open project: the preview
// (stills while nothing plays, playback with sound), the commands of the tool
// bar, the keyboard and the panels, the import by the picker and by drops,
// the media bin and the information view, the background filmstrips, the
// sheets (text entry and export), the autosave, and leaving, which saves the
// project (or removes it when it was left untouched) before the store is
// closed. Every document change goes through the store. Interface thread
// only.

#include "autosave.h"
#include "desktop_project_store.h"
#include "editor_store.h"
#include "export_dialog.h"
#include "import.h"
#include "media_sources.h"
#include "preview_player.h"
#include "toast.h"

#include <QObject>
#include <QSet>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>

namespace ruvo {

class EditorController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the application state")
    // The project and the transport.
    Q_PROPERTY(QString projectName READ projectName NOTIFY changed)
    Q_PROPERTY(QString metaLine READ metaLine NOTIFY changed)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    Q_PROPERTY(bool playing READ playing NOTIFY changed)
    Q_PROPERTY(double playhead READ playhead NOTIFY changed)
    Q_PROPERTY(double duration READ duration NOTIFY changed)
    Q_PROPERTY(QString playheadText READ playheadText NOTIFY changed)
    Q_PROPERTY(QString durationText READ durationText NOTIFY changed)
    Q_PROPERTY(QString playLabel READ playLabel NOTIFY changed)
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY changed)
    Q_PROPERTY(bool canRedo READ canRedo NOTIFY changed)
    Q_PROPERTY(int itemCount READ itemCount NOTIFY changed)
    Q_PROPERTY(bool canExport READ canExport NOTIFY changed)
    // The selection and the open tool panel ("" for none).
    Q_PROPERTY(QString selectedId READ selectedId NOTIFY changed)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY changed)
    Q_PROPERTY(QString openPanel READ openPanel WRITE setOpenPanel NOTIFY panelChanged)
    // The media bin and the information view.
    Q_PROPERTY(QVariantList assets READ assets NOTIFY documentChanged)
    Q_PROPERTY(QString infoHeading READ infoHeading NOTIFY documentChanged)
    Q_PROPERTY(QVariantList infoRows READ infoRows NOTIFY documentChanged)
    Q_PROPERTY(QString infoNote READ infoNote NOTIFY documentChanged)
    // The arrangement, from the window size.
    Q_PROPERTY(bool wide READ wide NOTIFY arrangementChanged)
    Q_PROPERTY(bool short READ isShort NOTIFY arrangementChanged)
    Q_PROPERTY(bool fullscreen READ fullscreen NOTIFY fullscreenChanged)
    // Sheets and leaving.
    Q_PROPERTY(bool leaving READ leaving NOTIFY leavingChanged)
    Q_PROPERTY(bool textEntryOpen READ textEntryOpen NOTIFY sheetChanged)
    Q_PROPERTY(QString textEntryInitial READ textEntryInitial NOTIFY sheetChanged)
    Q_PROPERTY(ruvo::exporting::ExportDialog* exportDialog READ exportDialog NOTIFY sheetChanged)
    Q_PROPERTY(bool shortcutsEnabled READ shortcutsEnabled NOTIFY sheetChanged)
  public:
    using TimerFactory = std::function<std::unique_ptr<RestartableTimer>()>;

    // What an export dialog opened here runs and saves with.
    struct Exporting {
        exporting::ExportRunner run;
        exporting::VideoSaver save;
    };

    // An import's word once it is done with the files it was given: whether
    // they are still read where they are, because the project holds them
    // but their copies into it failed.
    using ImportSettled = std::function<void(bool stillRead)>;

    // Voice takes are recorded in `takes` (see voice_takes.h).
    EditorController(EditorStore& editor, DesktopProjectStore& store, MediaSources& media,
                     Toast& toast, TimerFactory timers, Exporting exporting,
                     std::filesystem::path takes = {}, QObject* parent = nullptr);
    ~EditorController() override;

    // Opens the project in the store, makes the player and starts the
    // autosave.
    void begin(Snapshot project);

    // The open project's store, for the views and panels that edit it.
    EditorStore& store() { return m_editor; }
    MediaSources& media() { return m_media; }
    Toast& toast() { return m_toast; }
    const std::filesystem::path& takesFolder() const { return m_takes; }
    // The screen's player; exists from begin() until the editor is left.
    PreviewPlayer& player() { return *m_player; }
    bool hasPlayer() const { return m_player != nullptr; }

    // The viewer's surface, or null when it goes. The still at the playhead
    // is drawn on it at once.
    void setViewer(PreviewSurface* viewer);
    // The viewer changed size: the still is drawn again at once.
    void viewerResized();

    QString projectName() const;
    QString metaLine() const;
    bool empty() const { return durationMicros() <= 0; }
    bool playing() const { return m_editor.playing(); }
    double playhead() const { return m_editor.playhead(); }
    double duration() const { return durationMicros(); }
    QString playheadText() const;
    QString durationText() const;
    QString playLabel() const;
    // Undo and redo rest during playback.
    bool canUndo() const { return m_editor.canUndo() && !playing(); }
    bool canRedo() const { return m_editor.canRedo() && !playing(); }
    int itemCount() const;
    bool canExport() const { return !empty(); }
    QString selectedId() const;
    bool hasSelection() const { return m_editor.selectedId().has_value(); }
    QString openPanel() const { return m_openPanel; }
    QVariantList assets() const;
    QString infoHeading() const;
    QVariantList infoRows() const;
    QString infoNote() const;
    bool wide() const { return m_wide; }
    bool isShort() const { return m_short; }
    bool fullscreen() const { return m_fullscreen; }
    bool leaving() const { return m_leaving; }
    bool textEntryOpen() const { return m_textEntryOpen; }
    QString textEntryInitial() const { return m_textEntryInitial; }
    // The open export sheet's model, or null.
    exporting::ExportDialog* exportDialog() const { return m_exportDialog; }
    // The editor's own keys are off while a sheet has the keyboard.
    bool shortcutsEnabled() const { return !m_textEntryOpen && !m_exportDialog; }

    // The arrangement for a window of this size: wide from 1024 x 600,
    // short when the height is at most 560.
    Q_INVOKABLE void setWindowSize(double width, double height);

    // The commands, numbered as on the editor screen.
    Q_INVOKABLE void togglePlay();                          // 1
    Q_INVOKABLE void split();                               // 2
    Q_INVOKABLE void deleteSelected();                      // 3
    Q_INVOKABLE void duplicate();                           // 4
    Q_INVOKABLE void toggleMute();                          // 5
    Q_INVOKABLE void freeze();                              // 6
    Q_INVOKABLE void extractAudio();                        // 7
    Q_INVOKABLE void selectUnderPlayhead(const QString& panel = {}); // 8
    Q_INVOKABLE void togglePanel(const QString& kind);      // 9
    Q_INVOKABLE void closePanel() { setOpenPanel({}); }
    void setOpenPanel(const QString& kind);
    Q_INVOKABLE void finishTextEntry(const QString& text);  // 10
    Q_INVOKABLE void addSticker(const QString& emoji);      // 11
    Q_INVOKABLE void addFromBin(const QString& assetId);    // 12
    // "all", "overlay", "audio" or "extract"; the picker opens on the next
    // display frame (pickRequested).
    Q_INVOKABLE void pickFiles(const QString& request);     // 13
    // target: "main", "overlay" or "audio". Files that are not local are
    // left out.
    Q_INVOKABLE void importFiles(const QList<QUrl>& files, double timeMicros,
                                 const QString& target);    // 14
    // The same, telling `settled` once the import is done with the files.
    void importFiles(const QList<QUrl>& files, double timeMicros, const QString& target,
                     ImportSettled settled);
    Q_INVOKABLE void toggleFullscreen();                    // 15
    // The window's own report of whether it is fullscreen. Window managers
    // answer a fullscreen request later, or never; one still windowed a
    // moment after the request refused it.
    Q_INVOKABLE void setWindowFullscreen(bool full);
    Q_INVOKABLE void openExport();                          // 16
    Q_INVOKABLE void leave();                               // 17
    Q_INVOKABLE void openTextEntry();
    Q_INVOKABLE void editText(const QString& itemId);
    Q_INVOKABLE void closeTextEntry();
    Q_INVOKABLE void select(const QString& id);
    Q_INVOKABLE void seek(double micros);
    // Pauses, selects the item and opens the transition panel.
    Q_INVOKABLE void transitionAt(const QString& itemId);
    Q_INVOKABLE void undo();
    Q_INVOKABLE void redo();
    // The Escape key: leaves fullscreen, else closes the panel and clears
    // the selection.
    Q_INVOKABLE void escape();
    // The picker's answer: the files of the request made by pickFiles.
    Q_INVOKABLE void filesPicked(const QList<QUrl>& files);
    // A key pressed in the window outside text fields and sliders; true when
    // the editor acted on it (its default action is then suppressed).
    Q_INVOKABLE bool keyPressed(int key, int modifiers);

    // The file dialog's name filters and target of the current request.
    QStringList pickFilters() const;
    QString pickAccept() const { return m_pickAccept; }
    QString pickTarget() const { return m_pickTarget; }
    // Where the next file dialog opens: the last folder used, else the
    // user's Videos folder, else the home folder.
    QString pickFolder() const;

  signals:
    // Any change of the store, the playhead's included.
    void changed();
    // A change of the project, the selection or the playing flag: the lists
    // built from them (media bin, information view, tools, clips) follow
    // this one only, so that the playhead moving during playback does not
    // rebuild them.
    void documentChanged();
    void panelChanged();
    void arrangementChanged();
    void fullscreenChanged();
    void leavingChanged();
    void sheetChanged();
    void left();
    // The screen opens its file dialog with these filters in this folder.
    void pickRequested(const QStringList& filters, const QString& folder);

  private:
    Micros durationMicros() const;
    Micros stillTime() const;
    void pause();
    void onStoreChanged();
    void scheduleStill();
    void renderStillNow();
    void requestFilmstrips();
    void nextFilmstrip();
    void finishLeaving(const Outcome<std::monostate>& outcome);
    void setTextEntryOpen(bool open);
    void closeExport();
    void refuseFullscreen();
    // One edit on the selected item; `op` gives the id to select afterwards.
    void editSelected(const std::function<std::optional<std::string>(Project&, const std::string&)>& op,
                      const QString& toast);

    EditorStore& m_editor;
    DesktopProjectStore& m_store;
    MediaSources& m_media;
    Toast& m_toast;
    TimerFactory m_timers;
    Exporting m_exporting;
    std::filesystem::path m_takes;
    std::unique_ptr<RestartableTimer> m_autosaveTimer;
    std::unique_ptr<RestartableTimer> m_fullscreenWait;
    std::unique_ptr<Autosave> m_autosave;
    std::unique_ptr<PreviewPlayer> m_player;
    PreviewSurface* m_viewer = nullptr;
    int m_subscription;
    int m_stillRequest = 0; // the pending display-frame callback, 0 for none
    int m_pickRequest = 0;
    // What the last still was asked for, to ask again only on a change.
    struct StillKey {
        const Project* project = nullptr;
        Micros playhead = -1;
        bool playing = false;
        bool operator==(const StillKey&) const = default;
    } m_lastStill;
    QSet<QString> m_stripsRequested;
    std::deque<std::string> m_stripQueue; // asset ids, one at a time
    bool m_stripRunning = false;
    // What documentChanged last told about.
    struct DocumentKey {
        const Project* project = nullptr;
        std::optional<std::string> selectedId;
        bool playing = false;
        bool operator==(const DocumentKey&) const = default;
    } m_lastDocument;
    QString m_openPanel;
    QString m_pickAccept = QStringLiteral("video/*,image/*,audio/*");
    QString m_pickTarget = QStringLiteral("main");
    QString m_lastFolder;
    bool m_wide = true;
    bool m_short = false;
    bool m_fullscreen = false;
    bool m_windowFullscreen = false;
    bool m_awaitingFullscreen = false;
    bool m_leaving = false;
    bool m_textEntryOpen = false;
    QString m_textEntryInitial;
    std::optional<std::string> m_editedTextId;
    exporting::ExportDialog* m_exportDialog = nullptr; // a child of this
    QObject m_context; // replies of imports and filmstrips land here
};

} // namespace ruvo
