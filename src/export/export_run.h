#pragma once

// The contract between the export dialog and the export pipeline: what a
// run is asked, what it returns, how it is cancelled and how it fails.

#include "encoder_settings.h"
#include "save_exported_video.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace ruvo {
struct Project;
}

namespace ruvo::exporting {

// Triggered from the interface thread, read by the run at its cancellation
// points on any thread.
using CancelToken = std::shared_ptr<std::atomic<bool>>;

struct ExportOptions {
    int shortSide = 1080;
    int fps = 30;
    CancelToken signal;
    // A fraction from 0 to 1; called on the interface thread.
    std::function<void(double)> onProgress;
    // The mix brought to the networks' loudness; off, the sound is exactly
    // the sum of the clips.
    bool evenLoudness = false;
};

struct ExportResult {
    VideoBytes bytes;
    int width = 0;
    int height = 0;
    VideoCodec videoCodec = VideoCodec::Avc;
    std::optional<AudioCodec> audioCodec;
};

// A failed run: name "AbortError" with message "Cancelado" when cancelled,
// otherwise a message meant for the user.
struct ExportFailure {
    QString name;
    QString message;

    bool cancelled() const { return name == QLatin1String("AbortError"); }
};

inline ExportFailure cancelledFailure() {
    return {QStringLiteral("AbortError"), QStringLiteral("Cancelado")};
}

// Starts a run over a snapshot of the project; exactly one of done and
// failed is called later, on the interface thread.
using ExportRunner = std::function<void(const Project& project, ExportOptions options,
                                        std::function<void(ExportResult)> done,
                                        std::function<void(ExportFailure)> failed)>;

// Saves the bytes under a file name; done gets where they went, or nothing
// when the user cancelled, failed the message. Interface thread.
using VideoSaver = std::function<void(VideoBytes bytes, const QString& fileName,
                                      std::function<void(std::optional<SavedVideo>)> done,
                                      std::function<void(QString)> failed)>;

// The console line of a finished export: "[export] 1080x1920 avc/aac 12.3 MB
// en 4.5s", with "null" for a file without audio.
QString exportSummary(const ExportResult& result, double seconds);

} // namespace ruvo::exporting
