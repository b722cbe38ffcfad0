/*
 * Keeps player, viewer and store in step: playback writes the playhead and the playing flag into
 * the store, and store changes come back through storeChanged() as signals and a new still. Stills
 * have two paths, one delayed to the next display frame for store changes and one immediate for a
 * new or resized viewer. Both need a player, a viewer and an open project, and neither draws
 * during playback.
 */
#include "transport_controller.h"

#include "editor_texts.h"
#include "item_time.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace ruvo {

namespace {

void logPreviewError(const std::string& error) {
    std::fprintf(stderr, "[vista previa] %s\n", error.c_str());
}

} // namespace

TransportController::TransportController(EditorStore& store, QObject* parent)
    : QObject(parent), m_store(store) {}

TransportController::~TransportController() {
    // The pending request captures this, so it must not outlive the controller.
    cancelStill();
}

void TransportController::setPlayer(PreviewPlayer* player) {
    if (!player) cancelStill();
    // Clears the key, so the next store change asks for a still even at the same project and
    // playhead.
    m_lastStill = {};
    m_player = player;
    if (m_player) m_player->setSurface(m_viewer);
}

void TransportController::setViewer(PreviewSurface* viewer) {
    if (viewer == m_viewer) return;
    emit viewerChanging();
    // Has to come before m_viewer changes, since the request id belongs to the old viewer.
    cancelStill();
    m_viewer = viewer;
    if (m_player) {
        if (!viewer) pause();
        m_player->setSurface(viewer);
    }
    if (viewer) renderStillNow();
}

void TransportController::viewerResized() {
    if (!playing()) renderStillNow();
}

Micros TransportController::durationMicros() const {
    const auto& project = m_store.project();
    return project ? projectDuration(**project) : 0;
}

QString TransportController::playheadText() const {
    return clockText(m_store.playhead());
}

QString TransportController::durationText() const {
    return clockText(durationMicros());
}

QString TransportController::playLabel() const {
    return playing() ? QStringLiteral("Pausa") : QStringLiteral("Reproducir");
}

void TransportController::storeChanged() {
    // Compared with the last value sent, so a change elsewhere in the project doesn't wake the
    // playhead bindings.
    if (m_store.playhead() != m_lastPlayhead) {
        m_lastPlayhead = m_store.playhead();
        emit playheadChanged();
    }
    const State state{playing(), durationMicros()};
    if (!(state == m_lastState)) {
        m_lastState = state;
        emit stateChanged();
    }
    if (m_store.project()) scheduleStill();
}

void TransportController::pause() {
    if (!playing()) return;
    if (m_player) m_player->stop();
    m_store.setPlaying(false);
}

void TransportController::stop() {
    if (m_player) m_player->stop();
    m_store.setPlaying(false);
}

void TransportController::togglePlay() {
    const auto& project = m_store.project();
    if (playing()) return pause();
    if (!project || empty() || !m_player) return;
    // Play at the end starts over. With a duration of 5000000, a playhead of 4999999 or more
    // starts at 0, while 4999998 goes on from there.
    const Micros from = m_store.playhead() >= durationMicros() - 1 ? 0 : m_store.playhead();
    // Set before play(), so a callback that clears the flag during that call isn't overwritten
    // afterwards.
    m_store.setPlaying(true);
    m_player->play(
        *project, from, [this](Micros t) { m_store.setPlayhead(t); },
        [this] { m_store.setPlaying(false); },
        [this](const std::string& error) {
            logPreviewError(error);
            m_store.setPlaying(false);
        });
}

void TransportController::seek(double micros) {
    m_store.setPlayhead(std::clamp<Micros>(micros, 0, durationMicros()));
}

void TransportController::step(Micros by) {
    Micros to = m_store.playhead() + by;
    if (by > 0) to = std::min(to, durationMicros());
    m_store.setPlayhead(std::max<Micros>(0, to));
}

Micros TransportController::stillTime() const {
    // Stays one microsecond inside the project: at the end of 5000000 it gives 4999999. An empty
    // project gives -1, raised to 0.
    return std::max<Micros>(0, std::min(m_store.playhead(), durationMicros() - 1));
}

void TransportController::scheduleStill() {
    if (!m_player || !m_viewer || playing()) return;
    // The project is compared by address, not by content. The caller has checked that one is open.
    const StillKey key{&**m_store.project(), m_store.playhead(), m_store.playing()};
    if (key == m_lastStill) return;
    m_lastStill = key;
    // Any number of changes within one display frame cost one render.
    if (m_stillRequest) m_viewer->cancelRefresh(m_stillRequest);
    // The id is cleared first because the request has already run; renderStillNow() would
    // otherwise cancel it.
    m_stillRequest = m_viewer->requestRefresh([this] {
        m_stillRequest = 0;
        renderStillNow();
    });
}

void TransportController::renderStillNow() {
    const auto& project = m_store.project();
    if (!m_player || !m_viewer || !project || playing()) return;
    // This drawing covers whatever the pending request would have shown.
    cancelStill();
    // Recorded here too, so a store change with the same key doesn't draw the still twice.
    m_lastStill = {&**project, m_store.playhead(), m_store.playing()};
    m_player->renderStill(*project, stillTime(), logPreviewError);
}

void TransportController::cancelStill() {
    if (m_viewer && m_stillRequest) m_viewer->cancelRefresh(std::exchange(m_stillRequest, 0));
}

} // namespace ruvo
