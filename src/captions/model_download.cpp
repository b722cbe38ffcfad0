/*
 * Downloads a list of files in sequence, driven by network signals. next() skips what is cached
 * and opens a part file, request() starts a hop, onMetaData() checks the headers, take() writes
 * and hashes the body, and onFinished() either follows a redirect or hands over to keep(), which
 * verifies, renames and goes on to next(). m_incoming holds the state of one file through all its
 * hops. fail() destroys it and ends the whole run, so code that has called fail(), or take() with
 * a false result, must return without touching it.
 */
#include "model_download.h"

#include "worker.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <nlohmann/json.hpp>

#include <cctype>
#include <cerrno>
#include <fstream>
#include <system_error>
#include <utility>

#include <unistd.h>

namespace ruvo::captions {

namespace {

// A public hub takes one or two: to its store, at times through a renamed
// repository first.
constexpr int kMostHops = 10;

QString pathOf(const std::filesystem::path& path) {
    return QFile::decodeName(path.c_str());
}

// Any other 3xx status ends in onFinished as an HTTP error.
bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The SHA-256 of the content where an entity tag is one (quoted, perhaps
// weak, as a hub tags a large file); nothing for any other tag, such as the
// Git hash a hub gives a small file.
QByteArray publishedSha256(QByteArray tag) {
    // The weak mark has to go first, or the opening quote would not be at the front. A tag of 40
    // hex digits fails the length test and gives an empty result, which keep() takes as nothing to
    // compare. Lower case matches what toHex() produces.
    tag = tag.trimmed();
    if (tag.startsWith("W/")) tag = tag.mid(2);
    if (tag.size() >= 2 && tag.startsWith('"') && tag.endsWith('"'))
        tag = tag.mid(1, tag.size() - 2);
    if (tag.size() != 64) return {};
    for (const char c : tag)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return {};
    return tag.toLower();
}

bool parsesAsJson(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return in && nlohmann::json::accept(in);
}

QString systemText(int error) {
    return QString::fromStdString(std::error_code(error, std::system_category()).message());
}

} // namespace

// The state of one file from its first request to its rename. The members are initialised in the
// order declared, and target, partPath and part each build on one before it, so that order must
// stay.
struct ModelDownload::Incoming {
    Incoming(std::string file, const std::filesystem::path& cache)
        : name(std::move(file)), target(cache / name), partPath(cache / (name + ".part")),
          part(pathOf(partPath)) {}

    std::string name;
    std::filesystem::path target;
    std::filesystem::path partPath;
    QFile part;
    QCryptographicHash hash{QCryptographicHash::Sha256};
    QByteArray sha256;    // as the hub published it, or empty
    qint64 expected = -1; // the length the hub announced
    // Counts body bytes of responses with status 200, including those of a chunk that then fails a
    // check.
    qint64 written = 0;
    // Zero marks the hub's own response, whose size and tag headers are the ones trusted for the
    // hash.
    int hops = 0;
    int status = 0; // of the response under way
};

ModelDownload::ModelDownload(std::chrono::milliseconds stall, QObject* parent)
    : QObject(parent), m_stall(stall) {}

ModelDownload::~ModelDownload() {
    // The reply is silenced first, so no signal can reach a half-destroyed object; then the
    // unfinished part is deleted.
    drop();
    if (m_incoming) m_incoming->part.remove();
}

void ModelDownload::fetch(const ModelSource& source, std::vector<std::string> files,
                          Progress progress, Finished finished) {
    m_source = source;
    m_files = std::move(files);
    m_index = 0;
    m_progress = std::move(progress);
    m_finished = std::move(finished);
    // Posting the start keeps `finished` from being called inside fetch(), even when all the files
    // are already cached.
    postTo(this, [this] { next(); });
}

void ModelDownload::next() {
    std::error_code ignored; // a file that cannot be looked at is fetched
    while (m_index < m_files.size() &&
           std::filesystem::is_regular_file(m_source.cache / m_files[m_index], ignored))
        ++m_index;
    if (m_index == m_files.size()) return finish({});
    QString error;
    const QUrl url = modelFileUrl(m_source.hub, m_files[m_index], &error);
    // This ends through finish() and not fail(), which needs an m_incoming that does not exist
    // yet.
    if (url.isEmpty()) return finish(error);
    m_incoming = std::make_unique<Incoming>(m_files[m_index], m_source.cache);
    const QString folder = pathOf(m_incoming->target.parent_path());
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("no se pudo crear la carpeta %1").arg(folder));
    // A part an earlier run left is begun afresh, never written through.
    QFile& part = m_incoming->part;
    QFile::remove(part.fileName());
    // NewOnly refuses a file that has appeared since the removal above. Unbuffered passes each
    // write straight to the system, so an error shows in take() and no bytes wait in the QFile
    // when keep() calls fsync.
    if (!part.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
        return fail(
            QStringLiteral("no se pudo escribir %1: %2").arg(part.fileName(), part.errorString()));
    request(url);
}

void ModelDownload::request(const QUrl& url) {
    QNetworkRequest request(url);
    // Each hop is looked at before it is taken.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(static_cast<int>(m_stall.count()));
    // The bytes as stored, whose length and hash the hub published.
    request.setRawHeader("Accept-Encoding", "identity");
    // Zero stands for no response yet; onFinished uses it to tell a failed connection from an HTTP
    // refusal.
    m_incoming->status = 0;
    m_reply = m_network.get(request);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, [this] { onMetaData(); });
    connect(m_reply, &QNetworkReply::readyRead, this, [this] { take(m_reply->readAll()); });
    connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 loaded, qint64 total) {
        const Incoming& in = *m_incoming;
        // Redirect and error bodies are not reported. Qt gives -1 for an unknown total; the
        // announced length then stands in, and if that is -1 too the result is 0.
        if (m_progress && in.status == 200)
            m_progress(in.name, loaded, std::max<qint64>(total >= 0 ? total : in.expected, 0));
    });
    connect(m_reply, &QNetworkReply::finished, this, [this] { onFinished(); });
}

void ModelDownload::onMetaData() {
    Incoming& in = *m_incoming;
    in.status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Later hops are left out because the tag of a storage server need not be the hash the hub
    // publishes. A missing size header leaves `number` false and the expected length unknown.
    if (in.hops == 0) {
        // What the hub itself publishes; for a large file on the redirect
        // to where it is stored.
        bool number = false;
        const qint64 linked = m_reply->rawHeader("X-Linked-Size").toLongLong(&number);
        if (number && linked >= 0) in.expected = linked;
        in.sha256 = publishedSha256(m_reply->hasRawHeader("X-Linked-Etag")
                                        ? m_reply->rawHeader("X-Linked-Etag")
                                        : m_reply->rawHeader("ETag"));
    }
    if (in.status != 200) return;
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid()) {
        const qint64 announced = length.toLongLong();
        if (in.expected >= 0 && announced != in.expected)
            return fail(QStringLiteral("el repositorio anunció %1 bytes y envía %2")
                            .arg(in.expected)
                            .arg(announced));
        in.expected = announced;
    }
    // Refuses an oversized file before its body is written. An unknown length, -1, passes here and
    // is held to the cap by take().
    if (in.expected > modelFileCap(in.name))
        return fail(QStringLiteral("anuncia %1 bytes, más que el máximo de %2")
                        .arg(in.expected)
                        .arg(modelFileCap(in.name)));
}

// Returns false once fail() has run, which means m_incoming is gone and the caller must stop.
bool ModelDownload::take(const QByteArray& bytes) {
    Incoming& in = *m_incoming;
    // A redirect's or a refusal's own body is no part of the file.
    if (in.status != 200 || bytes.isEmpty()) return true;
    in.written += bytes.size();
    if (in.expected >= 0 && in.written > in.expected) {
        fail(QStringLiteral("llegan más bytes de los %1 anunciados").arg(in.expected));
        return false;
    }
    if (in.written > modelFileCap(in.name)) {
        fail(QStringLiteral("pasa del máximo de %1 bytes").arg(modelFileCap(in.name)));
        return false;
    }
    if (in.part.write(bytes) != bytes.size()) {
        fail(QStringLiteral("no se pudo escribir %1: %2")
                 .arg(in.part.fileName(), in.part.errorString()));
        return false;
    }
    // Hashed only after a complete write, so the hash covers the same bytes as the part file.
    in.hash.addData(bytes);
    return true;
}

void ModelDownload::onFinished() {
    QNetworkReply* reply = m_reply;
    // Cleared before anything can fail, so that drop() finds no reply to abort. deleteLater()
    // keeps the object valid until this function is done with it.
    m_reply = nullptr;
    reply->deleteLater();
    // A reply the timeout aborted is closed, with nothing left to read.
    if (reply->isOpen() && !take(reply->readAll())) return;
    // Read after the last bytes are taken, since a failure there destroys m_incoming.
    const int status = m_incoming->status;
    const QNetworkReply::NetworkError error = reply->error();
    // Only the transfer timeout cancels a reply that is still connected.
    if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError)
        return fail(QStringLiteral("no llegó nada en %1 ms").arg(m_stall.count()));
    if (isRedirect(status))
        return follow(reply->url().resolved(
            reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl()));
    // Qt also reports an error for statuses such as 404. Those skip this line and are named by
    // their HTTP status below; a connection lost before a response or during a 200 body is
    // reported here.
    if (error != QNetworkReply::NoError && (status == 0 || status == 200))
        return fail(reply->errorString());
    if (status != 200) return fail(QStringLiteral("HTTP %1").arg(status));
    // A body in chunks, or in HTTP/2 frames, ends by saying so.
    keep(reply->rawHeader("Transfer-Encoding").toLower().contains("chunked") ||
         reply->attribute(QNetworkRequest::Http2WasUsedAttribute).toBool());
}

void ModelDownload::follow(const QUrl& target) {
    // Ten redirects are followed and the eleventh fails. The count is for one file, and the part
    // file, expected size and hash carry over to the next hop.
    if (++m_incoming->hops > kMostHops)
        return fail(QStringLiteral("más de %1 redirecciones").arg(kMostHops));
    if (!allowedModelAddress(m_source.hub, target))
        return fail(QStringLiteral("la redirección a %1 no es HTTPS").arg(target.toString()));
    request(target);
}

void ModelDownload::keep(bool framed) {
    Incoming& in = *m_incoming;
    if (in.expected >= 0 && in.written != in.expected)
        return fail(QStringLiteral("llegaron %1 de %2 bytes").arg(in.written).arg(in.expected));
    if (in.expected < 0 && !framed)
        return fail(QStringLiteral("llegaron %1 bytes de un largo no anunciado hasta que se cerró "
                                   "la conexión, que pudo cortarse")
                        .arg(in.written));
    const QByteArray sha256 = in.hash.result().toHex();
    if (!in.sha256.isEmpty() && sha256 != in.sha256)
        return fail(QStringLiteral("su SHA-256 es %1, no el publicado %2")
                        .arg(QString::fromLatin1(sha256), QString::fromLatin1(in.sha256)));
    // Synced while the file is still open, and before the rename, so that the final name is not
    // given to data the disk has yet to receive.
    if (::fsync(in.part.handle()) != 0) {
        // errno is saved at once, because building the message may change it.
        const QString why = systemText(errno);
        return fail(QStringLiteral("no se pudo escribir %1: %2").arg(in.part.fileName(), why));
    }
    in.part.close();
    if (in.name.ends_with(".json") && !parsesAsJson(in.partPath))
        return fail(QStringLiteral("no es JSON válido"));
    std::error_code renamed;
    // Part and target are in the same folder, so this is a plain rename that puts the complete
    // file in place in one step.
    std::filesystem::rename(in.partPath, in.target, renamed);
    if (renamed)
        return fail(QStringLiteral("no se pudo guardar %1: %2")
                        .arg(pathOf(in.target), QString::fromStdString(renamed.message())));
    m_incoming.reset();
    ++m_index;
    next();
}

void ModelDownload::drop() {
    if (!m_reply) return;
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    // abort() emits finished() right away, which would run onFinished() without a current reply,
    // so the signals are cut first.
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

void ModelDownload::fail(const QString& what) {
    drop();
    // The name is copied before m_incoming is destroyed, as the message needs it. There must be a
    // file under way when this is called.
    const QString name = QString::fromStdString(m_incoming->name);
    m_incoming->part.remove();
    m_incoming.reset();
    finish(QStringLiteral("Failed to load %1: %2").arg(name, what));
}

void ModelDownload::finish(const QString& error) {
    // The callback is taken out before it runs: a second call finds nothing, and a callback that
    // starts a new fetch() does not have its new callback wiped.
    if (auto finished = std::exchange(m_finished, nullptr)) finished(error);
}

} // namespace ruvo::captions
