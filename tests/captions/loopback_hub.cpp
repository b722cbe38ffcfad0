/*
 * Answers each request with a 404, a redirect or a paced body, as the fault set for the file's
 * name decides. serve reads the request and chooses; redirect publishes hash and size and names a
 * new location, and a client that follows it to the store path comes back through serve to
 * respond. The same fault entry is looked up on both visits, so it can act on the redirect, on the
 * body or on both. Bodies go out through timers, so the hub's thread must run an event loop.
 */
#include "loopback_hub.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTcpSocket>
#include <QTimer>

#include <limits>

namespace {

constexpr qint64 kPiece = 32 * 1024;
constexpr qint64 kEndlessPiece = 1024 * 1024;
constexpr int kPacingMs = 5;
constexpr int kSlowPacingMs = 150;
constexpr qint64 kHuge = qint64(4) * 1024 * 1024 * 1024;
const QByteArray kResolve = "/onnx-community/whisper-base_timestamped/resolve/main/";
const QByteArray kStore = "/store/";

// How a body goes out: up to `stopAt` bytes (the body over and over past
// its end), raw or in chunks, then the connection closes, or the chunks
// end first, or nothing more happens.
struct Sending {
    enum class End { Close, LastChunk, Hang };
    std::shared_ptr<const QByteArray> body;
    qint64 stopAt = 0;
    qint64 piece = kPiece;
    int pacingMs = kPacingMs;
    bool chunked = false;
    End end = End::Close;
};

// Reads `size` bytes from position `at` of the body repeated without end: for a 10-byte body, at 8
// and size 5 give its last two bytes, then its first three. The body must not be empty when size
// is above 0, as offsets are taken modulo its length.
QByteArray slice(const QByteArray& body, qint64 at, qint64 size) {
    QByteArray piece;
    while (piece.size() < size) {
        const qint64 from = (at + piece.size()) % body.size();
        piece += body.mid(from, size - piece.size());
    }
    return piece;
}

// Writes one piece and schedules itself for the next, so the event loop runs in between and a
// client can show progress or cancel. A client that has gone ends the chain here.
void sendPaced(QTcpSocket* socket, std::shared_ptr<const Sending> how, qint64 at) {
    if (socket->state() != QAbstractSocket::ConnectedState) return;
    if (at >= how->stopAt) {
        if (how->end == Sending::End::Hang) return;
        // The zero-size chunk marks a complete chunked body. Closing without it is how a client
        // can tell that the body was cut off.
        if (how->end == Sending::End::LastChunk) socket->write("0\r\n\r\n");
        socket->disconnectFromHost();
        return;
    }
    // The last piece is whatever remains: 70000 bytes go out as 32768, 32768 and 4464.
    const qint64 size = std::min(how->piece, how->stopAt - at);
    const QByteArray piece = slice(*how->body, at, size);
    socket->write(how->chunked ? QByteArray::number(size, 16) + "\r\n" + piece + "\r\n" : piece);
    // With the socket as context, the timer's call is dropped once the socket is destroyed. The
    // captured shared pointer keeps the body alive between pieces.
    QTimer::singleShot(how->pacingMs, socket,
                       [socket, how, at, size] { sendPaced(socket, how, at + size); });
}

QByteArray hexOf(const QByteArray& bytes, QCryptographicHash::Algorithm algorithm) {
    return QCryptographicHash::hash(bytes, algorithm).toHex();
}

} // namespace

LoopbackHub::LoopbackHub(std::filesystem::path served, const QHostAddress& host)
    : folder(std::move(served)) {
    listen(host);
    connect(this, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = nextPendingConnection()) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
        }
    });
}

QUrl LoopbackHub::address() const {
    return QUrl(QStringLiteral("http://%1:%2/").arg(serverAddress().toString()).arg(serverPort()));
}

void LoopbackHub::serve(QTcpSocket* socket) {
    // Until a whole request line has arrived, nothing is consumed and the next readyRead tries
    // again.
    if (!socket->canReadLine()) return;
    const QList<QByteArray> request = socket->readLine().split(' ');
    while (socket->canReadLine() && socket->readLine() != "\r\n") {
    }
    // A request line without a second word gives an empty path, hence an empty name and a 404.
    const QByteArray path = request.value(1);
    const bool store = path.startsWith(kStore);
    if (!store) ++requests;
    const QByteArray prefix = store ? kStore : kResolve;
    const std::string name = path.startsWith(prefix) ? path.mid(prefix.size()).toStdString() : "";
    const auto fault = faults.contains(name) ? faults.at(name) : Fault::None;
    QFile file(QString::fromStdString((folder / name).string()));
    if (name.empty() || fault == Fault::Missing || !file.open(QIODevice::ReadOnly)) {
        socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        socket->disconnectFromHost();
        return;
    }
    // Checked after the file has been opened, so a name with no file behind it gets a 404 even
    // when set to Silent.
    if (fault == Fault::Silent) return;
    auto body = std::make_shared<QByteArray>(file.readAll());
    // Cut before any length or hash is taken, so the headers agree with the half that is sent.
    if (fault == Fault::NotJson) body->truncate(body->size() / 2);
    // The store path is excluded because the redirect leads there under the same name; without
    // that test the client would be redirected in a circle.
    if (!store && name.starts_with("onnx/")) return redirect(socket, name, *body, fault);
    respond(socket, body, fault);
}

void LoopbackHub::redirect(QTcpSocket* socket, const std::string& name, const QByteArray& body,
                           Fault fault) {
    QByteArray location = kStore + QByteArray::fromStdString(name);
    // The leading slash of the path is dropped, so `elsewhere` has to end in one, as the result of
    // address() does.
    if (fault == Fault::PlainElsewhere)
        location = elsewhere.toEncoded() + kResolve.mid(1) + QByteArray::fromStdString(name);
    if (fault == Fault::PlainNamed)
        location = "http://localhost:" + QByteArray::number(serverPort()) + location;
    const QByteArray sha256 =
        hexOf(fault == Fault::WrongHash ? body + "otro" : body, QCryptographicHash::Sha256);
    const qint64 size = fault == Fault::WrongSize ? body.size() - 1
                        : fault == Fault::Huge    ? kHuge
                                                  : body.size();
    const QByteArray text = "Found. Redirecting to " + location;
    socket->write("HTTP/1.1 302 Found\r\nLocation: " + location + "\r\nX-Linked-Etag: \"" + sha256 +
                  "\"\r\nETag: \"" + sha256 + "\"\r\nX-Linked-Size: " + QByteArray::number(size) +
                  "\r\nContent-Length: " + QByteArray::number(text.size()) +
                  "\r\nConnection: close\r\n\r\n" + text);
    socket->disconnectFromHost();
}

void LoopbackHub::respond(QTcpSocket* socket, std::shared_ptr<const QByteArray> body, Fault fault) {
    auto how = std::make_shared<Sending>();
    how->body = body;
    // stopAt is what is really sent and announced is what the header promises; several faults are
    // just a disagreement between the two. An announced length of -1 leaves Content-Length out.
    how->stopAt = body->size();
    qint64 announced = body->size();
    switch (fault) {
    case Fault::Drop:
        how->stopAt /= 2;
        break;
    case Fault::Short:
        announced += 1000;
        break;
    // With neither length nor chunks, the closing connection is the body's only end mark, so the
    // framing alone cannot reveal that half is missing.
    case Fault::Unframed:
        announced = -1;
        how->stopAt /= 2;
        break;
    case Fault::ChunkedCut:
        how->chunked = true;
        how->stopAt /= 2;
        break;
    case Fault::Chunked:
        how->chunked = true;
        how->end = Sending::End::LastChunk;
        break;
    case Fault::Slow:
        how->pacingMs = kSlowPacingMs;
        break;
    case Fault::Stall:
        how->stopAt /= 2;
        how->end = Sending::End::Hang;
        break;
    case Fault::Huge:
        announced = kHuge;
        break;
    case Fault::Endless:
        how->chunked = true;
        // A limit out of practical reach: slice keeps repeating the body until the client leaves.
        how->stopAt = std::numeric_limits<qint64>::max();
        how->piece = kEndlessPiece;
        break;
    default:
        break;
    }
    QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                      "Connection: close\r\nETag: \"" +
                      hexOf(*body, QCryptographicHash::Sha1) + "\"\r\n";
    if (how->chunked)
        head += "Transfer-Encoding: chunked\r\n";
    else if (announced >= 0)
        head += "Content-Length: " + QByteArray::number(announced) + "\r\n";
    socket->write(head + "\r\n");
    sendPaced(socket, how, 0);
}
