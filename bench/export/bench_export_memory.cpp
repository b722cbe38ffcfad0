// Peak memory and speed of encoding and writing a 60 s 4K export in memory:
// 2160 x 3840 at 30 fps with grain, and 60 s of stereo AAC, as the export
// pipeline feeds them. Prints the time, frames per second, file size and
// the process's peak resident memory.

#include "mp4_encoding.h"

#include <QImage>

extern "C" {
#include <libavutil/log.h>
}

#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <sys/resource.h>
#include <vector>

using namespace ruvo::exporting;

namespace {

constexpr int width = 2160;
constexpr int height = 3840;
constexpr int fps = 30;
constexpr int seconds = 60;

// A moving gradient under fresh grain on every frame.
void paint(QImage& picture, int frame) {
    auto noise = static_cast<std::uint32_t>(frame) * 2654435761u + 1;
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const int grain = static_cast<int>(noise >> 28);
            line[x] = qRgb(((x + 3 * frame) >> 3) & 255, ((y + frame) >> 4) & 255,
                           (((x + y) >> 4) & 127) + grain);
        }
    }
}

} // namespace

int main() {
    av_log_set_level(AV_LOG_ERROR);
    const auto start = std::chrono::steady_clock::now();
    Mp4Encoding encoding(VideoCodec::Avc, AudioCodec::Aac, {width, height}, fps,
                         std::chrono::system_clock::now());
    {
        std::vector<float> left(seconds * 48000), right(seconds * 48000);
        for (std::size_t i = 0; i < left.size(); ++i) {
            left[i] = static_cast<float>(0.3 * std::sin(i * 0.0576));
            right[i] = static_cast<float>(0.3 * std::sin(i * 0.0864));
        }
        encoding.addAudio(std::move(left), std::move(right));
    }
    QImage picture(width, height, QImage::Format_RGB32);
    double painting = 0;
    for (int n = 0; n < seconds * fps; ++n) {
        const auto before = std::chrono::steady_clock::now();
        paint(picture, n);
        painting +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
        encoding.addFrame(picture, n);
    }
    const MemoryFile file = encoding.finish();
    const double total =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    fmt::print("60 s 4K export encoding: {:.1f} s ({:.1f} s painting test frames), {:.1f} fps "
               "without painting, {:.0f} MB file, peak memory {:.0f} MB\n",
               total, painting, seconds * fps / (total - painting), file.size() / 1e6,
               usage.ru_maxrss / 1024.0);
}
