#include "loopback_hub.h"

#include <QFile>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace {

constexpr qint64 kPiece = 32 * 1024;
constexpr int kPacingMs = 5;

// Sends `body` a piece at a time; `stopAt` bytes in, the socket closes.
void sendPaced(QTcpSocket* socket, std::shared_ptr<QByteArray> body, qint64 at, qint64 stopAt) {
    if (socket->state() != QAbstractSocket::ConnectedState) return;
    if (at >= stopAt) {
        socket->disconnectFromHost();
        return;
    }
    const qint64 size = std::min(kPiece, stopAt - at);
    socket->write(body->constData() + at, size);
    QTimer::singleShot(kPacingMs, socket, [socket, body, at, size, stopAt] {
        sendPaced(socket, body, at + size, stopAt);
    });
}

} // namespace

LoopbackHub::LoopbackHub(std::filesystem::path folder) : m_folder(std::move(folder)) {
    listen(QHostAddress::LocalHost);
    connect(this, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = nextPendingConnection()) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
        }
    });
}

QUrl LoopbackHub::address() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(serverPort()));
}

void LoopbackHub::serve(QTcpSocket* socket) {
    if (!socket->canReadLine()) return;
    const QList<QByteArray> request = socket->readLine().split(' ');
    while (socket->canReadLine() && socket->readLine() != "\r\n") {
    }
    ++requests;
    const QByteArray prefix = "/onnx-community/whisper-base_timestamped/resolve/main/";
    const QByteArray path = request.value(1);
    const std::string name = path.startsWith(prefix) ? path.mid(prefix.size()).toStdString() : "";
    const auto fault = faults.contains(name) ? faults.at(name) : Fault::None;
    QFile file(QString::fromStdString((m_folder / name).string()));
    if (name.empty() || fault == Fault::Missing || !file.open(QIODevice::ReadOnly)) {
        socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        socket->disconnectFromHost();
        return;
    }
    auto body = std::make_shared<QByteArray>(file.readAll());
    const qint64 announced = fault == Fault::Short ? body->size() + 1000 : body->size();
    socket->write(
        "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n"
        "Content-Length: " +
        QByteArray::number(announced) + "\r\n\r\n");
    sendPaced(socket, body, 0, fault == Fault::Drop ? body->size() / 2 : body->size());
}
