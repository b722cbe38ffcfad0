#pragma once

// The termination signals as a Qt signal. A logout or `kill` sends SIGTERM,
// a terminal SIGINT or SIGHUP; each would end the program at once by
// default, and a library's own handler may swallow them instead. While a
// QuitSignals lives, the handler of each only writes the signal's number to
// a pipe, the one thing it may safely do; the thread that made the object
// reads the pipe in its event loop and emits `received`.
//
// Threads: make, use and destroy it on the interface thread. The handler
// runs on whichever thread the signal interrupts and calls nothing but
// write(). A signal's handler is process-wide, so at most one QuitSignals
// lives at a time; destroying it puts back the handlers it replaced.

#include <QObject>

#include <array>
#include <csignal>

class QSocketNotifier;

namespace ruvo::host {

class QuitSignals final : public QObject {
    Q_OBJECT
  public:
    // The signals it takes over.
    static constexpr std::array<int, 3> kSignals = {SIGTERM, SIGINT, SIGHUP};

    // Throws HostError when the pipe or a handler cannot be set up.
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

  signals:
    // Once per signal that arrived (signals of one kind that arrive faster
    // than they are read may come as one).
    void received(int signal);

  private:
    void drain();
    void restore();

    int m_read = -1;
    int m_write = -1;
    QSocketNotifier* m_notifier = nullptr; // a child
    std::array<struct sigaction, kSignals.size()> m_replaced{};
    std::size_t m_installed = 0;
};

} // namespace ruvo::host
