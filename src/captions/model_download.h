#pragma once

// Fetches the model files missing from the cache, one after the other. A
// file is written to "<name>.part" and renamed to its name only once it is
// complete and verified: every write went to the disk, the length the hub
// announced arrived (a body of no announced length must have come in
// framed pieces, or a cut connection could not be told from its end), the
// file stays under its cap, its SHA-256 matches where the hub publishes
// one, and a JSON file parses. So a broken download never passes for a
// cached file. Every redirect is followed by hand, each hop only where
// allowedModelAddress says. Lives on the speech worker's thread.
//
// Every failure of a transfer reads "Failed to load <file>: <what went
// wrong>", which the captions job shows as its download message; the text
// itself, with any path or library detail, is for the log.

#include "model_files.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>

class QNetworkReply;

namespace ruvo::captions {

// How long a transfer may go without a byte before it is given up.
inline constexpr std::chrono::milliseconds kDownloadStall{30000};

class ModelDownload : public QObject {
  public:
    // file name, bytes so far, bytes in all (0 when not announced)
    using Progress = std::function<void(const std::string&, qint64, qint64)>;
    // An empty text means every file is in the cache.
    using Finished = std::function<void(QString error)>;

    explicit ModelDownload(std::chrono::milliseconds stall = kDownloadStall,
                           QObject* parent = nullptr);
    ~ModelDownload() override;

    // Calls `finished` once, later, on this object's thread.
    void fetch(const ModelSource& source, std::vector<std::string> files, Progress progress,
               Finished finished);

  private:
    struct Incoming;

    void next();
    void request(const QUrl& url);
    void onMetaData();
    bool take(const QByteArray& bytes);
    void onFinished();
    void follow(const QUrl& target);
    void keep(bool framed);
    void drop();
    void fail(const QString& what);
    void finish(const QString& error);

    QNetworkAccessManager m_network;
    std::chrono::milliseconds m_stall;
    ModelSource m_source;
    std::vector<std::string> m_files;
    std::size_t m_index = 0;
    Progress m_progress;
    Finished m_finished;
    QPointer<QNetworkReply> m_reply;
    std::unique_ptr<Incoming> m_incoming; // the file under way
};

} // namespace ruvo::captions
