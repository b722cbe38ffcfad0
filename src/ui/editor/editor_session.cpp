/*
 * Ties the controllers of one open project to a shared store and player. Each store change goes to
 * editing, then transport, then the filmstrip queue. The leaving controller ends the session
 * through a callback into close().
 */
#include "editor_session.h"

#include <utility>

namespace ruvo {

// Members initialise in declaration order: timers() runs for the arrangement before the factory is
// moved into m_leaving, and the subscription comes last, so its callback finds the controllers
// built.
EditorSession::EditorSession(EditorStore& editor, DesktopProjectStore& store, MediaSources& media,
                             Toast& toast, TimerFactory timers, Exporting exporting,
                             std::filesystem::path takes, QObject* parent)
    : QObject(parent), m_editor(editor), m_media(media), m_toast(toast), m_transport(editor),
      m_arrangement(toast, timers()), m_sheets(m_transport, std::move(exporting)),
      m_imports(m_transport, store, media, toast, std::move(takes)),
      m_editing(m_transport, m_arrangement, m_sheets, media, toast),
      m_leaving(m_transport, store, toast, std::move(timers), [this] { close(); }),
      m_filmstrips(editor, media), m_subscription(editor.subscribe([this] { storeChanged(); })) {
    connect(&m_leaving, &LeavingController::left, this, &EditorSession::left);
}

EditorSession::~EditorSession() {
    m_subscription.reset();
    m_transport.setPlayer(nullptr);
    m_player.reset();
}

void EditorSession::begin(Snapshot project) {
    m_filmstrips.clear();
    auto player = std::make_unique<PreviewPlayer>(m_media);
    // The transport switches to the new player before the assignment below destroys any earlier
    // one.
    m_transport.setPlayer(player.get());
    m_player = std::move(player);
    m_editor.open(std::move(project));
    m_leaving.begin();
    m_filmstrips.request();
    m_editing.opened();
}

void EditorSession::storeChanged() {
    m_editing.storeChanged();
    m_transport.storeChanged();
    if (m_editor.project()) m_filmstrips.request();
}

void EditorSession::close() {
    // The transport lets go of the player before it is destroyed.
    m_transport.setPlayer(nullptr);
    m_player.reset();
    m_media.disposeAllMedia();
    m_arrangement.reset();
    m_editing.reset();
    m_sheets.closeTextEntry();
    m_editor.close();
}

} // namespace ruvo
