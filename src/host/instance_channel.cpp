#include "instance_channel.h"

#include "host_error.h"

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

#include <utility>

namespace ruvo::host {

namespace {

constexpr QByteArrayView request = "ruvo mostrar 1\n";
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
    if (path.native().size() >= sizeof address.sun_path) cannotListen(path, "la ruta es muy larga");
    std::memcpy(address.sun_path, path.c_str(), path.native().size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) cannotListen(path, std::strerror(errno));
    ::unlink(path.c_str());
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

InstanceServer::InstanceServer(const std::filesystem::path& appData, QObject* parent)
    : QObject(parent), m_path(instanceSocketPath(appData)), m_listener(listenAt(m_path)) {
    m_readable = new QSocketNotifier(m_listener, QSocketNotifier::Read, this);
    connect(m_readable, &QSocketNotifier::activated, this, &InstanceServer::acceptPending);
    m_retry.setSingleShot(true);
    m_retry.setInterval(kRetry);
    connect(&m_retry, &QTimer::timeout, this, [this] {
        m_readable->setEnabled(true);
        acceptPending();
    });
}

InstanceServer::~InstanceServer() {
    m_readable->setEnabled(false);
    ::close(m_listener);
    ::unlink(m_path.c_str());
}

void InstanceServer::acceptPending() {
    for (;;) {
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd >= 0) {
            auto* socket = new QLocalSocket(this);
            if (socket->setSocketDescriptor(fd)) {
                serve(socket);
            } else {
                ::close(fd);
                delete socket;
            }
            continue;
        }
        if (errno == EINTR || errno == ECONNABORTED) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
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
    QTimer::singleShot(idleLimit, socket, &QLocalSocket::abort);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        if (socket->bytesAvailable() < request.size()) return;
        const bool expected = socket->read(request.size()) == request;
        if (expected) {
            socket->write(reply.data(), reply.size());
            socket->flush();
        }
        socket->disconnectFromServer();
        if (expected) emit showRequested();
    });
}

bool askRunningInstanceToShow(const std::filesystem::path& appData,
                              std::chrono::milliseconds timeout) {
    const QDeadlineTimer deadline(timeout);
    QLocalSocket socket;
    socket.connectToServer(socketName(appData));
    if (!socket.waitForConnected(int(deadline.remainingTime()))) return false;
    socket.write(request.data(), request.size());
    if (!socket.waitForBytesWritten(int(deadline.remainingTime()))) return false;
    QByteArray answer;
    while (answer.size() < reply.size() && socket.waitForReadyRead(int(deadline.remainingTime())))
        answer += socket.read(reply.size() - answer.size());
    return answer == reply;
}

} // namespace ruvo::host
