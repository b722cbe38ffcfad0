#pragma once

#include <QTimer>

#include <chrono>
#include <functional>

namespace ruvo {

// A single-shot timer that starting again restarts from zero. Behaviour that
// depends on waiting takes one of these, so tests advance time by hand.
class RestartableTimer {
  public:
    virtual ~RestartableTimer() = default;
    virtual void start(std::chrono::milliseconds delay, std::function<void()> fire) = 0;
    virtual void stop() = 0;
};

// The program's timer, on the Qt event loop of the thread that owns it.
class QtRestartableTimer final : public RestartableTimer {
  public:
    QtRestartableTimer() {
        m_timer.setSingleShot(true);
        // Coarse timers may fire up to 5 % early; a toast or an autosave must not.
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (m_fire) m_fire();
        });
    }
    void start(std::chrono::milliseconds delay, std::function<void()> fire) override {
        m_fire = std::move(fire);
        m_timer.start(delay);
    }
    void stop() override { m_timer.stop(); }

  private:
    QTimer m_timer;
    std::function<void()> m_fire;
};

} // namespace ruvo
