/*
 * Keeps the screen's size class and its fullscreen wish, and settles that wish against what the
 * window reports. toggleFullscreen() records the wish and starts a wait; setWindowFullscreen() or
 * the end of the wait then decides whether it was refused.
 */
#include "arrangement_controller.h"

#include <chrono>

namespace ruvo {

ArrangementController::ArrangementController(Toast& toast,
                                             std::unique_ptr<RestartableTimer> waitTimer,
                                             QObject* parent)
    : QObject(parent), m_toast(toast), m_wait(std::move(waitTimer)) {}

void ArrangementController::setWindowSize(double width, double height) {
    // The two flags cannot both hold, as wide needs a height of 600 and short at most 560. A
    // window of 1024 x 580 is neither.
    const bool wide = width >= 1024 && height >= 600;
    const bool isShort = height <= 560;
    if (wide == m_wide && isShort == m_short) return;
    m_wide = wide;
    m_short = isShort;
    emit arrangementChanged();
}

void ArrangementController::toggleFullscreen() {
    // The flags and the timer are set before the signal, so a slot that answers at once through
    // setWindowFullscreen() finds the request pending.
    m_fullscreen = !m_fullscreen;
    m_awaitingFullscreen = m_fullscreen;
    if (m_fullscreen)
        m_wait->start(std::chrono::milliseconds(500), [this] {
            m_awaitingFullscreen = false;
            if (!m_windowFullscreen) refuseFullscreen();
        });
    else
        m_wait->stop();
    emit fullscreenChanged();
}

void ArrangementController::setWindowFullscreen(bool full) {
    // Only a change from fullscreen to windowed counts; a window that never went fullscreen is
    // caught by the timer.
    const bool left = m_windowFullscreen && !full;
    m_windowFullscreen = full;
    if (!left || !m_fullscreen) return;
    // Taken back while the request was still pending: the window manager
    // refused it. Later, the user left by the window manager's own key or
    // menu, and the whole editor shows again.
    if (!m_awaitingFullscreen) return toggleFullscreen();
    m_wait->stop();
    m_awaitingFullscreen = false;
    refuseFullscreen();
}

void ArrangementController::refuseFullscreen() {
    m_fullscreen = false;
    emit fullscreenChanged();
    m_toast.show(QStringLiteral("Pantalla completa no disponible aquí."));
}

// m_windowFullscreen stays, since it mirrors the window and not the wish.
void ArrangementController::reset() {
    m_wait->stop();
    m_awaitingFullscreen = false;
    m_fullscreen = false;
}

} // namespace ruvo
