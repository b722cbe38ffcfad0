/*
 * Decides which model files are needed, where they come from, where they are kept and how large
 * they may be. The same relative names serve for the address under the hub and for the path in the
 * cache, so downloading and deleting agree on them. allowedModelAddress is the one rule for
 * addresses, applied here to the hub itself and by the download to each redirect.
 */
#include "model_files.h"

#include <QDebug>
#include <QFile>
#include <QHostAddress>
#include <QSettings>
#include <QStandardPaths>

namespace ruvo::captions {

// "encoder_model" with Q8 gives "onnx/encoder_model_quantized.onnx"; a precision other than Q4 or
// Q8 adds no suffix.
std::string modelPartFile(const std::string& part, Precision precision) {
    const char* suffix = precision == Precision::Q4   ? "_q4"
                         : precision == Precision::Q8 ? "_quantized"
                                                      : "";
    return "onnx/" + part + suffix + ".onnx";
}

std::vector<std::string> modelFiles(const ModelSetup& setup) {
    return {"config.json",
            "generation_config.json",
            "tokenizer.json",
            "tokenizer_config.json",
            "preprocessor_config.json",
            modelPartFile("encoder_model", setup.encoder),
            modelPartFile("decoder_model_merged", setup.decoder)};
}

ModelSource defaultModelSource() {
    const QString hub = QSettings().value(kHubSetting, QString::fromLatin1(kDefaultHub)).toString();
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    return {QUrl(hub),
            std::filesystem::path(QFile::encodeName(data).toStdString()) / "models" / kSpeechModel};
}

// HTTPS is accepted for any host, since a hub may redirect to another server. Plain HTTP needs a
// hub that is itself on this machine over HTTP, and an address with the same host; the port may
// differ.
bool allowedModelAddress(const QUrl& hub, const QUrl& address) {
    if (!address.isValid() || address.host().isEmpty()) return false;
    if (address.scheme() == QLatin1String("https")) return true;
    const bool loopback =
        QHostAddress(hub.host()).isLoopback() || hub.host() == QLatin1String("localhost");
    return loopback && hub.scheme() == QLatin1String("http") &&
           address.scheme() == QLatin1String("http") && address.host() == hub.host();
}

QUrl modelFileUrl(const QUrl& hub, const std::string& file, QString* error) {
    // The hub is checked against itself, so plain HTTP passes only for a local one. On refusal
    // `error` is written, so it must not be null, and the empty address tells the caller to read
    // it.
    if (!allowedModelAddress(hub, hub)) {
        *error = QStringLiteral("la dirección del repositorio de modelos no es HTTPS: %1")
                     .arg(hub.toString());
        return {};
    }
    QString base = hub.toString();
    // Makes a hub given with or without its final slash produce the same address.
    if (!base.endsWith(u'/')) base += u'/';
    return QUrl(base + QString::fromLatin1(kSpeechModel) + QStringLiteral("/resolve/") +
                QString::fromLatin1(kModelRevision) + u'/' + QString::fromStdString(file));
}

qint64 modelFileCap(const std::string& file) {
    // tokenizer.json, the largest JSON file, has 2.5 MB; the largest model
    // file of either setup about 200 MB.
    constexpr qint64 kMegabyte = 1024 * 1024;
    return file.ends_with(".json") ? 16 * kMegabyte : 512 * kMegabyte;
}

void removeModelFiles(const ModelSource& source) {
    // The JSON names are in both setups and so are listed twice. That does no harm: removing a
    // file that is not there is no error for std::filesystem.
    std::vector<std::string> files = modelFiles(kGpuSetup);
    for (std::string& file : modelFiles(kCpuSetup))
        files.push_back(std::move(file));
    for (const std::string& file : files)
        for (const auto& path : {source.cache / file, source.cache / (file + ".part")}) {
            // A failed removal is logged and the loop goes on, so one locked file does not keep
            // the rest.
            std::error_code error;
            std::filesystem::remove(path, error);
            if (error)
                qWarning().noquote() << "[voz] no se pudo borrar" << QFile::decodeName(path.c_str())
                                     << QString::fromStdString(error.message());
        }
}

} // namespace ruvo::captions
