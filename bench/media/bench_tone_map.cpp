// Prints how fast an HLG phone clip decodes through the frame cursor beside
// its SDR twin (the same footage, 10-bit HEVC as phones record it, without
// the HDR tags), at full size as a 1080p export draws it and at the size a
// 960 x 540 preview draws it. Each pair is timed alternately
// three times and the best run of each kept, so a busy machine slows both
// alike. Makes its footage with the ffmpeg command line in a temporary
// folder.

#include "frame_cursor.h"

#include <fmt/format.h>

#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdlib>

using namespace ruvo;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double kLength = 5;
constexpr double kRate = 30;

bool makeClip(const std::string& file, const std::string& tags) {
    return std::system(fmt::format("ffmpeg -hide_banner -loglevel error -y -f lavfi -i "
                                   "testsrc2=size=1920x1080:rate={}:duration={} -vf "
                                   "noise=alls=12:allf=t -c:v libx265 -preset ultrafast -b:v 16M "
                                   "-pix_fmt yuv420p10le -x265-params log-level=none:keyint=30 "
                                   "-tag:v hvc1 {} {}",
                                   kRate, kLength, tags, file)
                           .c_str()) == 0;
}

// Frames per second of a walk over every frame of the file.
double walk(const std::string& file, QSize cover) {
    const auto container = Container::open(file);
    const auto reader = std::make_shared<VideoReader>(container, *container->video());
    FrameCursor cursor(reader, cover);
    const int frames = static_cast<int>(kLength * kRate);
    const auto start = Clock::now();
    for (int i = 0; i < frames; ++i)
        cursor.seekExact(i / kRate);
    return frames / std::chrono::duration<double>(Clock::now() - start).count();
}

void compare(const std::string& what, const std::string& hdr, const std::string& sdr, QSize cover) {
    double hdrFps = 0, sdrFps = 0;
    for (int run = 0; run < 3; ++run) {
        sdrFps = std::max(sdrFps, walk(sdr, cover));
        hdrFps = std::max(hdrFps, walk(hdr, cover));
    }
    fmt::print("{}\n  SDR twin: {:.0f} frames/s\n  HLG:      {:.0f} frames/s\n"
               "  ratio {:.2f} (target >= 0.8)\n",
               what, sdrFps, hdrFps, hdrFps / sdrFps);
}

} // namespace

int main() {
    QTemporaryDir folder;
    const std::string hdr = folder.path().toStdString() + "/hlg.mp4";
    const std::string sdr = folder.path().toStdString() + "/sdr.mp4";
    fmt::print("making footage...\n");
    if (!makeClip(hdr, "-color_trc arib-std-b67 -color_primaries bt2020 -colorspace bt2020nc") ||
        !makeClip(sdr, "-color_trc bt709 -color_primaries bt709 -colorspace bt709"))
        return 1;
    compare("1080p30 HEVC 10-bit, full size (export)", hdr, sdr, {});
    compare("1080p30 HEVC 10-bit, drawn 960 x 540 (preview)", hdr, sdr, QSize(960, 540));
    return 0;
}
