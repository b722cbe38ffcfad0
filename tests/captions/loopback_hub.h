#pragma once

// A model hub on this machine's loopback for the download tests: serves
// the files of a folder under "/{model}/resolve/main/", slowly enough for
// progress and cancellation to be seen, and misbehaves on request.

#include <QTcpServer>
#include <QUrl>

#include <filesystem>
#include <map>
#include <string>

class LoopbackHub : public QTcpServer {
  public:
    enum class Fault {
        None,
        Missing, // 404
        Drop,    // the connection closes halfway through the body
        Short,   // announces more bytes than it sends, then ends cleanly
    };

    explicit LoopbackHub(std::filesystem::path folder);

    QUrl address() const;
    // Faults by file name relative to the model folder, e.g. "config.json".
    std::map<std::string, Fault> faults;
    int requests = 0;

  private:
    void serve(class QTcpSocket* socket);
    std::filesystem::path m_folder;
};
