#include "app_state.h"

namespace ruvo {

AppState::AppState(Setup setup, QObject* parent)
    : QObject(parent), m_store(std::move(setup.files), setup.appData),
      m_toast(std::move(setup.toastTimer)), m_displayFont(setup.displayFontFile),
      m_home(
          m_store, m_toast,
          [this](Snapshot project) {
              m_editorScreen.begin(std::move(project));
              show(QStringLiteral("editor"));
          },
          std::move(setup.clock)),
      m_editorScreen(m_editor, m_store, m_toast, std::move(setup.timers)) {
    connect(&m_editorScreen, &EditorController::left, this, [this] {
        show(QStringLiteral("home"));
        m_home.reload();
    });
    m_home.reload();
    m_displayFont.request();
}

void AppState::show(QString screen) {
    if (screen == m_screen) return;
    m_screen = std::move(screen);
    emit screenChanged();
}

} // namespace ruvo
