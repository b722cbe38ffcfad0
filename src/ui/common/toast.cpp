/*
 * Keeps one message and its optional action; show overwrites both and restarts the timer, while
 * hide clears the action and does nothing when already hidden.
 */
#include "toast.h"

#include <algorithm>

namespace ruvo {

Toast::Toast(std::unique_ptr<RestartableTimer> timer, QObject* parent)
    : QObject(parent), m_timer(std::move(timer)) {}

void Toast::show(const QString& text, Kind kind, std::optional<Action> action) {
    m_visible = true;
    m_text = text;
    m_kind = kind;
    m_action = std::move(action);
    // The callback remembers its own number, so one that still arrives after a newer show finds a
    // mismatch and leaves the new toast alone.
    const unsigned generation = ++m_generation;
    const auto delay = std::chrono::milliseconds(kind == Kind::Error ? 8000 : 4000);
    m_timer->start(delay, [this, generation] {
        if (generation == m_generation) hide();
    });
    emit changed();
}

double Toast::maxWidth(double available) const {
    return available >= 0 ? std::min(available * 0.92, 520.0) : 520.0;
}

double Toast::pillWidth(double available, double contentWidth) const {
    return std::min(maxWidth(available), contentWidth + 32);
}

double Toast::textWidth(double available, double textWidth, double actionWidth) const {
    // In a layer 500 wide with a button of 60, the text gets 460 - 32 - 72 = 356.
    const double room = maxWidth(available) - 32 - (actionWidth > 0 ? actionWidth + 12 : 0);
    return std::min(textWidth, room);
}

void Toast::hide() {
    if (!m_visible) return;
    m_visible = false;
    m_action.reset();
    emit changed();
}

void Toast::runAction() {
    if (!m_visible || !m_action) return;
    // Copied first because hide resets m_action. Hiding before the call lets the command show a
    // new toast that stays up.
    const auto run = m_action->run;
    hide();
    if (run) run();
}

} // namespace ruvo
