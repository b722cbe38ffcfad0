#include "model_files.h"

#include <QFile>
#include <QHostAddress>
#include <QSettings>
#include <QStandardPaths>

namespace ruvo::captions {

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

QUrl modelFileUrl(const QUrl& hub, const std::string& file, QString* error) {
    const bool loopback =
        QHostAddress(hub.host()).isLoopback() || hub.host() == QLatin1String("localhost");
    if (!hub.isValid() || hub.host().isEmpty() ||
        !(hub.scheme() == QLatin1String("https") ||
          (hub.scheme() == QLatin1String("http") && loopback))) {
        *error = QStringLiteral("la dirección del repositorio de modelos no es HTTPS: %1")
                     .arg(hub.toString());
        return {};
    }
    QString base = hub.toString();
    if (!base.endsWith(u'/')) base += u'/';
    return QUrl(base + QString::fromLatin1(kSpeechModel) + QStringLiteral("/resolve/") +
                QString::fromLatin1(kModelRevision) + u'/' + QString::fromStdString(file));
}

} // namespace ruvo::captions
