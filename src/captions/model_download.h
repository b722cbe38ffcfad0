#pragma once

// Fetches the model files missing from the cache, one after the other. A
// file is written to "<name>.part" and renamed to its name only when the
// transfer ended cleanly with the announced length, so a broken download
// never passes for a cached file. Lives on the speech worker's thread.

#include "model_files.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QFile;
class QNetworkReply;

namespace ruvo::captions {

class ModelDownload : public QObject {
  public:
    // file name, bytes so far, bytes in all (0 when not announced)
    using Progress = std::function<void(const std::string&, qint64, qint64)>;
    // An empty text means every file is in the cache.
    using Finished = std::function<void(QString error)>;

    explicit ModelDownload(QObject* parent = nullptr);
    ~ModelDownload() override;

    // Calls `finished` once, later, on this object's thread.
    void fetch(const ModelSource& source, std::vector<std::string> files, Progress progress,
               Finished finished);

  private:
    void next();
    void fail(const QString& error);
    void onFinished();

    QNetworkAccessManager m_network;
    ModelSource m_source;
    std::vector<std::string> m_files;
    std::size_t m_index = 0;
    Progress m_progress;
    Finished m_finished;
    QPointer<QNetworkReply> m_reply;
    std::unique_ptr<QFile> m_part;
    qint64 m_announced = -1;
};

} // namespace ruvo::captions
