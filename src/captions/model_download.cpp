#include "model_download.h"

#include <QDir>
#include <QFile>
#include <QMetaObject>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace ruvo::captions {

namespace {

QString pathOf(const std::filesystem::path& path) {
    return QFile::decodeName(path.c_str());
}

} // namespace

ModelDownload::ModelDownload(QObject* parent) : QObject(parent) {}

ModelDownload::~ModelDownload() {
    if (!m_reply) return;
    m_reply->disconnect(this);
    m_reply->abort();
}

void ModelDownload::fetch(const ModelSource& source, std::vector<std::string> files,
                          Progress progress, Finished finished) {
    m_source = source;
    m_files = std::move(files);
    m_index = 0;
    m_progress = std::move(progress);
    m_finished = std::move(finished);
    QMetaObject::invokeMethod(
        this, [this] { next(); }, Qt::QueuedConnection);
}

void ModelDownload::next() {
    while (m_index < m_files.size() &&
           std::filesystem::is_regular_file(m_source.cache / m_files[m_index]))
        ++m_index;
    if (m_index == m_files.size()) {
        auto finished = std::move(m_finished);
        return finished({});
    }
    const std::string& file = m_files[m_index];
    QString error;
    const QUrl url = modelFileUrl(m_source.hub, file, &error);
    if (url.isEmpty()) return fail(error);
    const auto target = m_source.cache / file;
    if (!QDir().mkpath(pathOf(target.parent_path())))
        return fail(
            QStringLiteral("no se pudo crear la carpeta %1").arg(pathOf(target.parent_path())));
    m_part = std::make_unique<QFile>(pathOf(target) + QStringLiteral(".part"));
    if (!m_part->open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(QStringLiteral("no se pudo escribir %1: %2")
                        .arg(m_part->fileName(), m_part->errorString()));
    m_announced = -1;

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    m_reply = m_network.get(request);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, [this] {
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid()) m_announced = length.toLongLong();
    });
    connect(m_reply, &QNetworkReply::readyRead, this,
            [this] { m_part->write(m_reply->readAll()); });
    connect(m_reply, &QNetworkReply::downloadProgress, this,
            [this, file](qint64 loaded, qint64 total) {
                if (m_progress) m_progress(file, loaded, std::max<qint64>(total, 0));
            });
    connect(m_reply, &QNetworkReply::finished, this, [this] { onFinished(); });
}

void ModelDownload::onFinished() {
    QNetworkReply* reply = m_reply;
    reply->deleteLater();
    m_part->write(reply->readAll());
    const qint64 written = m_part->size();
    m_part->close();
    const QString name = QString::fromStdString(m_files[m_index]);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 0 && status != 200)
        return fail(QStringLiteral("Failed to load %1: HTTP %2").arg(name).arg(status));
    if (reply->error() != QNetworkReply::NoError)
        return fail(QStringLiteral("Failed to load %1: %2").arg(name, reply->errorString()));
    if (m_announced >= 0 && written != m_announced)
        return fail(QStringLiteral("Failed to load %1: llegaron %2 de %3 bytes")
                        .arg(name)
                        .arg(written)
                        .arg(m_announced));
    const QString target = pathOf(m_source.cache / m_files[m_index]);
    QFile::remove(target);
    if (!QFile::rename(m_part->fileName(), target))
        return fail(QStringLiteral("no se pudo guardar %1").arg(target));
    m_part.reset();
    ++m_index;
    next();
}

void ModelDownload::fail(const QString& error) {
    if (m_part) {
        m_part->close();
        m_part->remove();
        m_part.reset();
    }
    if (auto finished = std::move(m_finished)) finished(error);
}

} // namespace ruvo::captions
