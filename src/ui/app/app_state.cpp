#include "app_state.h"

#include "export_video.h"

#include <QThreadPool>

namespace ruvo {

AppState::AppState(Setup setup, QObject* parent)
    : QObject(parent), m_files(std::move(setup.files)), m_store(m_files, setup.paths.appData),
      m_saveHost(exporting::desktopSaveHost(setup.paths, m_files)),
      m_toast(std::move(setup.toastTimer)), m_displayFont(setup.displayFontFile),
      m_home(
          m_store, m_toast,
          [this](Snapshot project) {
              m_editorScreen.begin(std::move(project));
              show(Screen::Editor);
          },
          std::move(setup.clock)),
      m_editorScreen(m_editor, m_store, m_media, m_toast, std::move(setup.timers),
                     {exporting::exportRunner(m_media),
                      [this](auto bytes, const QString& name, auto done, auto failed) {
                          exporting::saveExportedVideo(m_saveHost, std::move(bytes), name,
                                                       std::move(done), std::move(failed));
                      }}),
      m_speech(std::move(setup.speech)),
      m_captions(m_editor, m_media, m_speech,
                 [this](const QString& text) { m_toast.show(text); }),
      m_programCaptions{&m_captions, &m_runtime, setup.paths.videos} {
    m_editorScreen.editing().setCaptions(&m_programCaptions);
    connect(&m_editorScreen, &EditorSession::left, this, [this] {
        show(Screen::Home);
        m_home.reload();
    });
    m_home.reload();
    m_displayFont.request();
}

AppState::~AppState() {
    m_editorScreen.editing().setCaptions(nullptr);
    m_media.cancelWork();
    if (auto* dialog = m_editorScreen.sheets().exportDialog()) dialog->cancel();
    QThreadPool::globalInstance()->waitForDone();
}

void AppState::show(Screen screen) {
    if (screen == m_screen) return;
    m_screen = screen;
    emit screenChanged();
}

} // namespace ruvo
