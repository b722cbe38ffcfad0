#pragma once

// Where the speech model comes from and where it is kept: the files of
// "onnx-community/whisper-base_timestamped" under "{hub}/{model}/resolve/main/",
// cached once under the data folder.

#include <QString>
#include <QUrl>

#include <filesystem>
#include <string>
#include <vector>

namespace ruvo::captions {

inline constexpr const char* kSpeechModel = "onnx-community/whisper-base_timestamped";
inline constexpr const char* kModelRevision = "main";
inline constexpr const char* kDefaultHub = "https://huggingface.co";
// The QSettings key of the hub address.
inline constexpr const char* kHubSetting = "speech/hubAddress";

enum class Precision { Fp32, Q4, Q8 };

struct ModelSetup {
    Precision encoder;
    Precision decoder;
    bool gpu;
};
inline constexpr ModelSetup kGpuSetup{Precision::Fp32, Precision::Q4, true};
inline constexpr ModelSetup kCpuSetup{Precision::Q8, Precision::Q8, false};

// "onnx/encoder_model_quantized.onnx" and the like.
std::string modelPartFile(const std::string& part, Precision precision);

// Every file a setup needs, the JSON files first.
std::vector<std::string> modelFiles(const ModelSetup& setup);

// Where a model's files come from and go.
struct ModelSource {
    QUrl hub;
    std::filesystem::path cache; // the model's own folder
};

// The hub address setting (default the public hub) and the cache
// "<data folder>/models/onnx-community/whisper-base_timestamped".
ModelSource defaultModelSource();

// Whether a request for a model file may go to `address`: HTTPS anywhere,
// plain HTTP only to the very loopback host the hub address names (a hub on
// this machine), so that no hop of a download leaves it unencrypted.
bool allowedModelAddress(const QUrl& hub, const QUrl& address);

// The address of one file; empty, with `error` set, when the hub address is
// not HTTPS (plain HTTP only to this machine's loopback).
QUrl modelFileUrl(const QUrl& hub, const std::string& file, QString* error);

// The most bytes a model file may have: a few times what the model's files
// really take, so that a hub sending without end fills no disk.
qint64 modelFileCap(const std::string& file);

// Deletes every file of either setup from the cache, with any download of
// them left halfway; a failure goes to the log.
void removeModelFiles(const ModelSource& source);

} // namespace ruvo::captions
