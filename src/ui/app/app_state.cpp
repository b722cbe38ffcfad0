/*
 * Builds the program's long-lived objects, ties them together and switches between the home and
 * editor screens. The home screen hands an opened project to the editor, and the editor's left
 * signal brings the home screen back with a fresh list. Paths from outside take the same road: an
 * open editor is left first, then a folder opens through the reloaded list, or files wait in
 * m_filesToOpen for the project created for them.
 */
#include "app_state.h"

#include "export_video.h"
#include "follow_speech.h"
#include "voice_takes.h"

#include <QFileInfo>
#include <QThreadPool>
#include <QUrl>
#include <QtDebug>

namespace ruvo {

// Members are initialised in the order the header declares them, whatever the order here. m_store
// copies the clock before m_home moves it away, and objects handed to others by reference come
// before their users.
AppState::AppState(Setup setup, QObject* parent)
    : QObject(parent), m_files(std::move(setup.files)),
      m_store(m_files, setup.paths.appData,
              [clock = setup.clock] {
                  return std::chrono::system_clock::time_point(
                      std::chrono::milliseconds(clock().toMSecsSinceEpoch()));
              }),
      m_saveHost(exporting::desktopSaveHost(setup.paths, m_files)),
      m_toast(std::move(setup.toastTimer)), m_displayFont(setup.displayFontFile),
      m_home(
          m_store, m_toast,
          [this](Snapshot project) {
              // The project is in place before screenChanged is emitted. Taking the waiting files
              // with std::exchange empties the list, so the next project opened does not import
              // them again.
              m_editorScreen.begin(std::move(project));
              show(Screen::Editor);
              if (!m_filesToOpen.isEmpty())
                  m_editorScreen.imports().importFiles(std::exchange(m_filesToOpen, {}), 0,
                                             QStringLiteral("main"));
          },
          std::move(setup.clock)),
      m_editorScreen(m_editor, m_store, m_media, m_toast, std::move(setup.timers),
                     {exporting::exportRunner(m_media),
                      [this](auto bytes, const QString& name, auto done, auto failed) {
                          exporting::saveExportedVideo(m_saveHost, std::move(bytes), name,
                                                       std::move(done), std::move(failed));
                      }},
                     voiceTakesFolder(setup.paths.cache)),
      m_speech(std::move(setup.speech)),
      m_captions(m_editor, m_media, m_speech, [this](const QString& text) { m_toast.show(text); }),
      m_programCaptions{&m_captions, &m_runtime, setup.paths.videos} {
    m_editor.setFollowUp(&captions::followSpeech);
    // Nothing records yet: every take still there was left by an earlier run.
    sweepTakes(m_editorScreen.takesFolder());
    m_editorScreen.editing().setCaptions(&m_programCaptions);
    // Connected before any wait of onceAfter() on this signal, and Qt calls slots in connection
    // order: a waiting openPaths() finds the home screen already shown and goes on instead of
    // leaving again.
    connect(&m_editorScreen, &EditorSession::left, this, [this] {
        show(Screen::Home);
        m_home.reload();
    });
    m_home.reload();
    m_displayFont.request();
}

AppState::~AppState() {
    // m_programCaptions is declared after m_editorScreen and so destroyed before it; the pointer
    // must be gone by then.
    m_editorScreen.editing().setCaptions(nullptr);
    m_media.cancelWork();
    if (auto* dialog = m_editorScreen.sheets().exportDialog()) dialog->cancel();
    // Waits here in the body, while every member still exists.
    QThreadPool::globalInstance()->waitForDone();
}

template <class Sender, class Signal>
void AppState::onceAfter(Sender* sender, Signal signal, std::function<void()> next) {
    // There is one wait at a time: a newer request replaces one that has not fired.
    disconnect(m_waiting);
    m_waiting = connect(sender, signal, this, [this, next = std::move(next)] {
        // Must come before next(), which may start a wait of its own: after left, openPaths() can
        // reach openProjectFolder(), whose new connection would otherwise be cut here.
        disconnect(m_waiting);
        next();
    });
}

void AppState::openPaths(const QStringList& paths) {
    if (paths.isEmpty()) return;
    if (m_screen == Screen::Editor) {
        // A leave that fails to save keeps the editor, with its toast; the
        // request waits for a leave that succeeds.
        onceAfter(&m_editorScreen, &EditorSession::left, [this, paths] { openPaths(paths); });
        return m_editorScreen.leaving().leave();
    }
    if (paths.size() == 1 && QFileInfo(paths.first()).isDir())
        return openProjectFolder(paths.first());
    // A request that arrives while the home screen is busy is dropped, not queued.
    if (m_home.busy()) return;
    m_filesToOpen.clear();
    for (const QString& path : paths)
        m_filesToOpen.append(QUrl::fromLocalFile(path));
    m_home.createProject();
}

void AppState::openProjectFolder(const QString& folder) {
    const std::filesystem::path path(QFile::encodeName(folder).toStdString());
    std::error_code error;
    // Only a direct child of the projects folder passes, compared with links and ".." resolved:
    // root/abc does, root/abc/media does not.
    if (std::filesystem::weakly_canonical(path, error).parent_path() !=
        std::filesystem::weakly_canonical(m_store.root(), error)) {
        qWarning().noquote() << "[instancia] no es una carpeta de proyecto de Ruvo:" << folder;
        return m_toast.showError(
            QStringLiteral("Solo se abren las carpetas de proyecto que guarda Ruvo."));
    }
    const QString id = QFileInfo(folder).fileName();
    // The list the home screen reads holds the project once reloaded.
    onceAfter(&m_home, &HomeController::projectsChanged, [this, id] { m_home.openProject(id); });
    m_home.reload();
}

void AppState::show(Screen screen) {
    if (screen == m_screen) return;
    m_screen = screen;
    emit screenChanged();
}

} // namespace ruvo
