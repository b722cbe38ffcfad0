/*
 * Runs a project's saving from begin() to leave(). Leaving stops playback and the autosave, then
 * starts a final save or removal whose reply reaches finishLeaving. Success closes the project,
 * while failure resumes the autosave and leaves the project open for another try.
 */
#include "leaving_controller.h"

#include <utility>

namespace ruvo {

LeavingController::LeavingController(TransportController& transport, DesktopProjectStore& projects,
                                     Toast& toast, TimerFactory timers, std::function<void()> close,
                                     QObject* parent)
    : QObject(parent), m_transport(transport), m_store(transport.store()), m_projects(projects),
      m_toast(toast), m_timers(std::move(timers)), m_close(std::move(close)) {}

void LeavingController::begin() {
    // The old autosave was handed a reference to the old timer, so it goes before the timer is
    // replaced.
    m_autosave.reset();
    m_autosaveTimer = m_timers();
    m_autosave =
        std::make_unique<Autosave>(m_store, m_projects, *m_autosaveTimer,
                                   [this](const std::string& error) { showSaveError(error); });
}

void LeavingController::showSaveError(const std::string& error) {
    m_toast.showError("No pudimos guardar el proyecto: " + QString::fromStdString(error));
}

void LeavingController::leave() {
    const auto& project = m_store.project();
    // Ignores a second call while the first is still saving, and a call before begin() has run.
    if (m_leaving || !project || !m_autosave) return;
    m_leaving = true;
    emit leavingChanged();
    m_transport.stop();
    // Stopped first, so that no autosave competes with the final save or writes a project being
    // removed.
    m_autosave->stop();
    const Snapshot current = *project;
    auto done = [this](const Outcome<std::monostate>& outcome) { finishLeaving(outcome); };
    if (isUntouched(*current)) {
        m_projects.remove(current->id, this, done);
    } else {
        m_projects.save(current, this, done);
    }
}

void LeavingController::finishLeaving(const Outcome<std::monostate>& outcome) {
    m_leaving = false;
    emit leavingChanged();
    if (!outcome.ok()) {
        showSaveError(outcome.error);
        m_autosave->resume();
        return;
    }
    // Same order as in begin(): the autosave goes before its timer, and both before the project is
    // closed.
    m_autosave.reset();
    m_autosaveTimer.reset();
    m_close();
    emit left();
}

} // namespace ruvo
