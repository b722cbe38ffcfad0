#include "instance_channel.h"

#include "host_error.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QLocalSocket>
#include <QTimer>

#include <fmt/core.h>

namespace ruvo::host {

namespace {

constexpr QByteArrayView request = "ruvo mostrar 1\n";
constexpr QByteArrayView reply = "ok\n";
// A peer that sends nothing, or something else, is dropped.
constexpr auto idleLimit = std::chrono::seconds(2);

QString socketName(const std::filesystem::path& appData) {
    return QFile::decodeName(instanceSocketPath(appData).c_str());
}

} // namespace

std::filesystem::path instanceSocketPath(const std::filesystem::path& appData) {
    return appData / "ruvo.socket";
}

InstanceServer::InstanceServer(const std::filesystem::path& appData, QObject* parent)
    : QObject(parent) {
    const QString name = socketName(appData);
    QLocalServer::removeServer(name);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server.listen(name))
        throw HostError(fmt::format("No se pudo abrir el canal {}: {}",
                                    instanceSocketPath(appData).string(),
                                    m_server.errorString().toStdString()));
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server.nextPendingConnection()) serve(socket);
    });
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
