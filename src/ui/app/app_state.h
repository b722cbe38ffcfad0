#pragma once

// The application-level objects the root view works with: which screen is
// shown, the toast, the display font request, the editor state, the project
// storage, the shared media handles, where exported videos are saved, and
// the one captions job with the speech worker behind it.
// The program makes one; tests make their own over a temporary data folder.
// Interface thread only.

#include "captions_job.h"
#include "captions_panel_controller.h"
#include "captions_runtime.h"
#include "desktop_project_store.h"
#include "display_font.h"
#include "editor_session.h"
#include "editor_store.h"
#include "home_controller.h"
#include "media_sources.h"
#include "paths.h"
#include "save_exported_video.h"
#include "toast.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <filesystem>

namespace ruvo {

class AppState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the program")
    Q_PROPERTY(ruvo::AppState::Screen screen READ screen NOTIFY screenChanged)
    Q_PROPERTY(ruvo::Toast* toast READ toast CONSTANT)
    Q_PROPERTY(ruvo::DisplayFont* displayFont READ displayFont CONSTANT)
    Q_PROPERTY(ruvo::HomeController* home READ home CONSTANT)
    Q_PROPERTY(ruvo::EditorSession* editor READ editor CONSTANT)
  public:
    enum class Screen { Home, Editor };
    Q_ENUM(Screen)

    struct Setup {
        // files must allow paths.appData, where projects and fallback
        // exports go; the save dialog starts in paths.videos; voice takes
        // wait in paths.cache.
        host::FileService files;
        host::Paths paths;
        QString displayFontFile = QStringLiteral(":/fonts/Archivo_900Black.ttf");
        EditorSession::TimerFactory timers = [] { return std::make_unique<QtRestartableTimer>(); };
        std::unique_ptr<RestartableTimer> toastTimer = std::make_unique<QtRestartableTimer>();
        HomeController::Clock clock = &QDateTime::currentDateTime;
        // Where the speech model comes from and is cached, read at each new
        // speech worker.
        std::function<captions::SpeechWorkerOptions()> speech =
            &captions::defaultSpeechWorkerOptions;
    };

    explicit AppState(Setup setup, QObject* parent = nullptr);
    // Stops the work that can be stopped and waits for the worker pool, so
    // nothing on it outlives the objects it uses.
    ~AppState() override;

    Screen screen() const { return m_screen; }
    Toast* toast() { return &m_toast; }
    DisplayFont* displayFont() { return &m_displayFont; }
    HomeController* home() { return &m_home; }
    EditorSession* editor() { return &m_editorScreen; }
    EditorStore& editorStore() { return m_editor; }
    DesktopProjectStore& projectStore() { return m_store; }
    MediaSources& mediaSources() { return m_media; }
    captions::CaptionsJob& captions() { return m_captions; }
    const CaptionsRuntime& captionsRuntime() const { return m_runtime; }

    // Paths handed to the program on its command line or by a second
    // start: one folder of the data folder's projects opens that project;
    // files open in a new project, placed as a picker import places them.
    // An open editor is left first, saving, as its close button does.
    void openPaths(const QStringList& paths);

  signals:
    void screenChanged();

  private:
    void show(Screen screen);
    void openProjectFolder(const QString& folder);
    // Runs `next` once, at the next emission of `signal` by `sender`.
    template <class Sender, class Signal>
    void onceAfter(Sender* sender, Signal signal, std::function<void()> next);

    host::FileService m_files;
    DesktopProjectStore m_store;
    MediaSources m_media{m_store};
    exporting::SaveHost m_saveHost;
    EditorStore m_editor;
    Toast m_toast;
    DisplayFont m_displayFont;
    HomeController m_home;
    EditorSession m_editorScreen;
    CaptionsRuntime m_runtime;
    captions::SpeechService m_speech;
    captions::CaptionsJob m_captions;
    ProgramCaptions m_programCaptions;
    Screen m_screen = Screen::Home;
    // Imported into the next project the home screen opens.
    QList<QUrl> m_filesToOpen;
    QMetaObject::Connection m_waiting; // for the editor to be left, or the list
};

} // namespace ruvo
