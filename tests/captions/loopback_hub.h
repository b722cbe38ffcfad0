#pragma once

// A model hub on this machine's loopback for the download tests: serves
// the files of a folder under "/{model}/resolve/main/" the way a public hub
// does, slowly enough for progress and cancellation to be seen, and
// misbehaves on request. A JSON file comes at once, tagged by its SHA-1 as
// a Git hash; a model file under "onnx/" by a redirect to "/store/{name}"
// whose headers publish its SHA-256 (X-Linked-Etag, ETag) and its size
// (X-Linked-Size).

#include <QHostAddress>
#include <QTcpServer>
#include <QUrl>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

class QTcpSocket;

class LoopbackHub : public QTcpServer {
  public:
    enum class Fault {
        None,
        Missing,        // 404
        Drop,           // the connection closes halfway through the body
        Short,          // announces more bytes than it sends, then ends cleanly
        Unframed,       // no length, the connection closes halfway through the body
        ChunkedCut,     // in chunks without a length, cut off halfway
        Chunked,        // in chunks without a length, ended as it should (no fault)
        Slow,           // a piece at a time, each well within the stall, all of them not (no fault)
        Stall,          // halfway through the body, nothing more, the connection open
        Silent,         // never answers
        Huge,           // announces more bytes than any model file may have
        Endless,        // chunks without end
        WrongHash,      // publishes the SHA-256 of other bytes
        WrongSize,      // publishes a size the body does not have
        NotJson,        // the first half of the file, sent whole
        PlainElsewhere, // redirects to the hub at `elsewhere` over plain HTTP
        PlainNamed,     // redirects to this hub by the name localhost over plain HTTP
    };

    explicit LoopbackHub(std::filesystem::path folder,
                         const QHostAddress& host = QHostAddress::LocalHost);

    QUrl address() const;
    std::filesystem::path folder; // what is served
    // Faults by file name relative to the model folder, e.g. "config.json".
    std::map<std::string, Fault> faults;
    QUrl elsewhere;   // where PlainElsewhere sends
    int requests = 0; // for files under resolve/, the store's not counted

  private:
    void serve(QTcpSocket* socket);
    void redirect(QTcpSocket* socket, const std::string& name, const QByteArray& body, Fault fault);
    void respond(QTcpSocket* socket, std::shared_ptr<const QByteArray> body, Fault fault);
};
