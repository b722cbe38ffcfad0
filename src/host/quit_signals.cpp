/*
 * Turns a signal into a byte in a non-blocking pipe, and that byte back into a Qt signal. The
 * constructor makes the pipe, publishes its writing end in a process-wide atomic and only then
 * installs the handlers; a socket notifier wakes drain() to read. restore() undoes as much as was
 * set up, so it serves both the destructor and a constructor that fails halfway.
 */
#include "quit_signals.h"

#include "host_error.h"

#include <QSocketNotifier>

#include <fmt/core.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace ruvo::host {

namespace {

// The pipe's writing end, for the handler; -1 while no QuitSignals lives.
std::atomic<int> writeEnd{-1};
static_assert(std::atomic<int>::is_always_lock_free, "the handler reads it");

extern "C" void onQuitSignal(int number) {
    // The interrupted code may be about to read errno from its own call, and write() can change
    // it.
    const int saved = errno;
    const int fd = writeEnd.load();
    const auto byte = static_cast<unsigned char>(number);
    if (fd >= 0) {
        // A full pipe already holds a wake-up: a byte that does not fit may go.
        const ssize_t written = ::write(fd, &byte, 1);
        static_cast<void>(written);
    }
    errno = saved;
}

} // namespace

QuitSignals::QuitSignals(QObject* parent) : QObject(parent) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        throw HostError(
            fmt::format("No se pudo preparar la salida por señales: {}", std::strerror(errno)));
    m_read = ends[0];
    m_write = ends[1];
    int expected = -1;
    // Succeeds only while no other object has published its pipe; a second one fails here and
    // leaves the first one's descriptor alone.
    if (!writeEnd.compare_exchange_strong(expected, m_write)) {
        // A constructor that throws gets no destructor call, so the pipe is closed by hand.
        restore();
        throw HostError("La salida por señales ya está preparada");
    }
    struct sigaction handler {};
    handler.sa_handler = &onQuitSignal;
    sigemptyset(&handler.sa_mask);
    handler.sa_flags = SA_RESTART;
    // m_installed counts the handlers replaced so far: if the third fails it is 2, and restore()
    // puts back just those two.
    for (; m_installed < kSignals.size(); ++m_installed) {
        if (::sigaction(kSignals[m_installed], &handler, &m_replaced[m_installed]) == 0) continue;
        const int error = errno;
        restore();
        throw HostError(fmt::format("No se pudo atender la señal {}: {}", kSignals[m_installed],
                                    std::strerror(error)));
    }
    m_notifier = new QSocketNotifier(m_read, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitSignals::drain);
}

QuitSignals::~QuitSignals() {
    restore();
}

// The order matters: old handlers back, the descriptor withdrawn, and the pipe closed last, since
// the system may give a closed number to another file.
void QuitSignals::restore() {
    while (m_installed > 0) {
        --m_installed;
        ::sigaction(kSignals[m_installed], &m_replaced[m_installed], nullptr);
    }
    int mine = m_write;
    writeEnd.compare_exchange_strong(mine, -1);
    if (m_notifier) m_notifier->setEnabled(false);
    for (int* fd : {&m_read, &m_write}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
}

// Reads until the pipe is empty, so one wake-up can serve several signals: a waiting SIGINT and
// SIGTERM come as 2 and 15 in one read and are emitted in turn.
void QuitSignals::drain() {
    unsigned char numbers[64];
    for (;;) {
        const ssize_t got = ::read(m_read, numbers, sizeof numbers);
        if (got <= 0) return; // empty for now (EAGAIN), or interrupted
        for (ssize_t i = 0; i < got; ++i)
            emit received(numbers[i]);
    }
}

} // namespace ruvo::host
