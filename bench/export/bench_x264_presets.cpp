// Chooses the x264 preset of the export and compares our encoding and MP4
// writing with the ffmpeg command line. The footage is camera-like: a moving
// test pattern under temporal grain, which clean patterns would hide, since
// grain is what costs bits and time at a fixed quantizer.
//
// Prints, per preset, encoding speed (frames already decoded in memory) and
// file size at quantizer 22; then the chosen preset against `ffmpeg`
// transcoding the same source with the same encoder, preset and quantizer,
// both decoding the source as they go, measured in the same run.

#include "mp4_encoding.h"

#include <QImage>

extern "C" {
#include <libavutil/log.h>
}

#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <sys/resource.h>

using namespace ruvo::exporting;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int width = 1080;
constexpr int height = 1920;
constexpr int fps = 30;
constexpr int frames = 90;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void run(const std::string& command) {
    if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

struct Result {
    double seconds = 0;
    std::size_t bytes = 0;
};

FILE* openFrames(const std::filesystem::path& source) {
    const std::string command =
        fmt::format("ffmpeg -v error -i '{}' -f rawvideo -pix_fmt bgra -", source.string());
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) throw std::runtime_error("no pipe");
    return pipe;
}

bool readFrame(FILE* pipe, QImage& picture) {
    return std::fread(picture.bits(), picture.sizeInBytes(), 1, pipe) == 1;
}

std::vector<QImage> decodedFrames(const std::filesystem::path& source) {
    FILE* pipe = openFrames(source);
    std::vector<QImage> pictures;
    for (QImage picture(width, height, QImage::Format_ARGB32); readFrame(pipe, picture);
         picture = QImage(width, height, QImage::Format_ARGB32))
        pictures.push_back(picture);
    pclose(pipe);
    return pictures;
}

// Our encoders and writer; frames come from memory, or from an ffmpeg pipe
// as they are decoded when there are none.
Result encodeWithUs(const std::vector<QImage>& pictures, const std::filesystem::path& source,
                    const char* preset) {
    FILE* pipe = pictures.empty() ? openFrames(source) : nullptr;
    QImage piped(width, height, QImage::Format_ARGB32);
    const auto start = Clock::now();
    Mp4Encoding encoding(VideoCodec::Avc, std::nullopt, {width, height}, fps,
                         std::chrono::system_clock::now(), preset);
    for (int n = 0; n < frames; ++n) {
        if (pipe && !readFrame(pipe, piped)) break;
        encoding.addFrame(pipe ? piped : pictures.at(n), n);
    }
    const auto bytes = static_cast<std::size_t>(encoding.finish().size());
    const double seconds = secondsSince(start);
    if (pipe) pclose(pipe);
    return {seconds, bytes};
}

Result encodeWithCommandLine(const std::filesystem::path& source,
                             const std::filesystem::path& output, const char* preset) {
    const auto start = Clock::now();
    run(fmt::format("ffmpeg -v error -y -i '{}' -c:v libx264 -preset {} -profile:v high -qp 22 "
                    "-x264-params ipratio=1:pbratio=1:8x8dct=1 -movflags +faststart '{}'",
                    source.string(), preset, output.string()));
    return {secondsSince(start), std::filesystem::file_size(output)};
}

} // namespace

int main() {
    av_log_set_level(AV_LOG_ERROR);
    const auto folder = std::filesystem::temp_directory_path() / "ruvo-bench-x264";
    std::filesystem::create_directories(folder);
    const auto source = folder / "grain.mkv";
    // Near-lossless, so the source's own artefacts do not flatter any preset.
    run(fmt::format("ffmpeg -v error -y -f lavfi -i "
                    "'testsrc2=size={}x{}:rate={},noise=alls=8:allf=t+u' -frames:v {} "
                    "-c:v libx264 -preset ultrafast -qp 4 '{}'",
                    width, height, fps, frames, source.string()));

    fmt::print("x264 presets on {} frames of {}x{} grainy footage at qp 22\n", frames, width,
               height);
    fmt::print("{:>10} {:>10} {:>12} {:>10}\n", "preset", "fps", "bytes", "size/medium");
    const char* presets[] = {"ultrafast", "superfast", "veryfast", "faster", "fast", "medium"};
    std::vector<Result> results;
    {
        const std::vector<QImage> pictures = decodedFrames(source);
        for (const char* preset : presets)
            results.push_back(encodeWithUs(pictures, source, preset));
    }
    const double medium = static_cast<double>(results.back().bytes);
    for (std::size_t i = 0; i < results.size(); ++i)
        fmt::print("{:>10} {:>10.1f} {:>12} {:>10.3f}\n", presets[i], frames / results[i].seconds,
                   results[i].bytes, results[i].bytes / medium);

    const Result ours = encodeWithUs({}, source, defaultX264Preset);
    const Result theirs = encodeWithCommandLine(source, folder / "cli.mp4", defaultX264Preset);
    fmt::print("\nchosen preset {}: ours {:.2f} s ({:.1f} fps, {} bytes), ffmpeg command line "
               "{:.2f} s ({} bytes), time ratio {:.2f}\n",
               defaultX264Preset, ours.seconds, frames / ours.seconds, ours.bytes, theirs.seconds,
               theirs.bytes, ours.seconds / theirs.seconds);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    fmt::print("peak memory {:.0f} MB\n", usage.ru_maxrss / 1024.0);
    std::filesystem::remove_all(folder);
}
