/*
 * Holds both ends of a one-shot exchange over a local socket. On the listening side a notifier
 * triggers acceptPending, which passes each connection to serve; serve gathers bytes until answer
 * finds a whole request, replies and emits a signal. The asking side sends one message and blocks
 * in ask until the reply or the deadline. Both ends share the three text constants, and the path
 * list built by askRunningInstanceToOpen is taken apart by requestedPaths, so those two must
 * change together.
 */
#include "instance_channel.h"

#include "host_error.h"
#include "input_file.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QLocalSocket>
#include <QSocketNotifier>

#include <fmt/core.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <utility>

namespace ruvo::host {

namespace {

constexpr QByteArrayView request = "ruvo mostrar 1\n";
constexpr QByteArrayView openRequest = "ruvo abrir 1\n";
constexpr QByteArrayView reply = "ok\n";
// A peer that sends nothing, or something else, is dropped.
constexpr auto idleLimit = std::chrono::seconds(2);
constexpr int kQueued = 16;

QString socketName(const std::filesystem::path& appData) {
    return QFile::decodeName(instanceSocketPath(appData).c_str());
}

[[noreturn]] void cannotListen(const std::filesystem::path& path, const std::string& why) {
    throw HostError(fmt::format("No se pudo abrir el canal {}: {}", path.string(), why));
}

// A listening socket at `path`, owner-only from the moment it exists: on
// Linux the socket file takes the mode its descriptor has when bound.
int listenAt(const std::filesystem::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address is zeroed and the path must be shorter than sun_path, so a terminating NUL is
    // left: with Linux's 108 bytes, 107 fit and 108 are refused.
    if (path.native().size() >= sizeof address.sun_path) cannotListen(path, "la ruta es muy larga");
    std::memcpy(address.sun_path, path.c_str(), path.native().size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) cannotListen(path, std::strerror(errno));
    ::unlink(path.c_str());
    // bind fails on a name that already exists, hence the unlink first; the mode must be set
    // before bind creates the file.
    if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0 ||
        ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, kQueued) != 0) {
        const int error = errno;
        ::close(fd);
        cannotListen(path, std::strerror(error));
    }
    return fd;
}

} // namespace

std::filesystem::path instanceSocketPath(const std::filesystem::path& appData) {
    return appData / "ruvo.socket";
}

// m_path is declared before m_listener and so is ready when listenAt uses it; keep that order.
InstanceServer::InstanceServer(const std::filesystem::path& appData, QObject* parent)
    : QObject(parent), m_path(instanceSocketPath(appData)), m_listener(listenAt(m_path)) {
    m_readable = new QSocketNotifier(m_listener, QSocketNotifier::Read, this);
    connect(m_readable, &QSocketNotifier::activated, this, &InstanceServer::acceptPending);
    m_retry.setSingleShot(true);
    m_retry.setInterval(kRetry);
    connect(&m_retry, &QTimer::timeout, this, [this] {
        // Enabled before accepting, because acceptPending may run short again and switch it back
        // off.
        m_readable->setEnabled(true);
        acceptPending();
    });
}

InstanceServer::~InstanceServer() {
    // The notifier is a child and outlives this body, so it must stop watching the descriptor
    // before that is closed.
    m_readable->setEnabled(false);
    ::close(m_listener);
    ::unlink(m_path.c_str());
}

void InstanceServer::acceptPending() {
    for (;;) {
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd >= 0) {
            auto* socket = new QLocalSocket(this);
            // On success the socket owns the descriptor and closes it; on failure it is still ours
            // to close.
            if (socket->setSocketDescriptor(fd)) {
                serve(socket);
            } else {
                ::close(fd);
                delete socket;
            }
            continue;
        }
        // These concern a single call or connection, so the rest of the queue is still taken.
        if (errno == EINTR || errno == ECONNABORTED) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // The queue is drained, so the shortage is over and a later one is logged again.
            m_starved = false;
            return;
        }
        // Out of descriptors, most likely: the connection stays queued and
        // would wake the notifier at once, again and again, until one is
        // free; so accepting pauses instead.
        if (!std::exchange(m_starved, true))
            std::fprintf(stderr, "[instancia] no se pudo aceptar una conexión (%s); reintento\n",
                         std::strerror(errno));
        m_readable->setEnabled(false);
        m_retry.start();
        return;
    }
}

void InstanceServer::serve(QLocalSocket* socket) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // Counted from acceptance and not restarted by incoming data, so a slow sender is cut off too.
    // The socket is the timer's context, so nothing fires once it is deleted.
    QTimer::singleShot(idleLimit, socket, &QLocalSocket::abort);
    auto received = std::make_shared<QByteArray>();
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, received] {
        if (socket->state() != QLocalSocket::ConnectedState) return; // answered
        *received += socket->read(kMaxRequestBytes + 1 - received->size());
        if (answer(socket, *received)) return;
        // Neither a request nor the start of one, or more than one may be.
        const qsizetype known = std::min(received->size(), openRequest.size());
        if (received->size() > kMaxRequestBytes ||
            (!request.startsWith(received->first(std::min(received->size(), request.size()))) &&
             !openRequest.startsWith(received->first(known))))
            socket->disconnectFromServer();
    });
}

namespace {

// The paths of a complete open request's body, or nothing while it is not
// complete. A path that is empty ends the list.
std::optional<std::vector<QByteArray>> requestedPaths(QByteArrayView body) {
    std::vector<QByteArray> paths;
    // For "/a", NUL, "/b", NUL, NUL the ends found are 2, 5 and 6; the last equals its start, so
    // two paths return. Without the final NUL the search fails and the caller waits for more
    // bytes.
    for (qsizetype start = 0;;) {
        const qsizetype end = body.indexOf('\0', start);
        if (end < 0) return std::nullopt;
        if (end == start) return paths;
        paths.emplace_back(body.sliced(start, end - start).toByteArray());
        start = end + 1;
    }
}

} // namespace

bool InstanceServer::answer(QLocalSocket* socket, const QByteArray& received) {
    const bool show = received.startsWith(request);
    std::optional<std::vector<QByteArray>> paths;
    if (!show && received.startsWith(openRequest))
        paths = requestedPaths(QByteArrayView(received).sliced(openRequest.size()));
    if (!show && !paths) return false;
    // Replied before the paths are checked or a signal is emitted, so the asker does not wait for
    // that work; "ok" means the request was understood, not that its paths open.
    socket->write(reply.data(), reply.size());
    socket->flush();
    socket->disconnectFromServer();
    if (show) {
        emit showRequested();
        return true;
    }
    QStringList openable;
    for (const QByteArray& path : *paths) {
        const std::filesystem::path named(path.toStdString());
        // The limit counts accepted paths and is tested first, so once it is reached no further
        // path is looked up on disk.
        if (openable.size() < kMaxPaths && named.is_absolute() && openablePath(named))
            openable.append(QFile::decodeName(path));
        else
            std::fprintf(stderr, "[instancia] no se abre una ruta pedida: %s\n", path.constData());
    }
    // Emitted even when no path was accepted, with an empty list.
    emit openRequested(openable);
    return true;
}

// Tests by really opening and closing the file, so the result holds only for that moment. A
// missing path is not a directory and fails in InputFile.
bool openablePath(const std::filesystem::path& path) {
    std::error_code error;
    const std::filesystem::path file =
        std::filesystem::is_directory(path, error) ? path / "project.json" : path;
    try {
        // Opened without blocking: a named pipe or a device is refused.
        InputFile{file};
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

namespace {

bool ask(const std::filesystem::path& appData, const QByteArray& message,
         std::chrono::milliseconds timeout) {
    // One deadline covers all three waits: of 1000 ms, a connection that takes 300 leaves 700 for
    // sending and the reply.
    const QDeadlineTimer deadline(timeout);
    QLocalSocket socket;
    socket.connectToServer(socketName(appData));
    if (!socket.waitForConnected(int(deadline.remainingTime()))) return false;
    socket.write(message);
    if (!socket.waitForBytesWritten(int(deadline.remainingTime()))) return false;
    QByteArray answer;
    // The reply may arrive in pieces; a timeout or a closed connection ends the loop with a short
    // answer, which then compares unequal.
    while (answer.size() < reply.size() && socket.waitForReadyRead(int(deadline.remainingTime())))
        answer += socket.read(reply.size() - answer.size());
    return answer == reply;
}

} // namespace

bool askRunningInstanceToShow(const std::filesystem::path& appData,
                              std::chrono::milliseconds timeout) {
    return ask(appData, request.toByteArray(), timeout);
}

bool askRunningInstanceToOpen(const std::filesystem::path& appData,
                              const std::vector<std::filesystem::path>& paths,
                              std::chrono::milliseconds timeout) {
    QByteArray message = openRequest.toByteArray();
    // An empty path here would read as the end of the list and hide those after it. With no paths
    // the body is a single NUL, which is a complete request.
    for (const auto& path : paths) {
        message += QByteArray::fromStdString(path.string());
        message += '\0';
    }
    message += '\0';
    return ask(appData, message, timeout);
}

} // namespace ruvo::host
