// Prints the media engine's figures, each beside its reference measured in
// the same run. Makes its own 1080p footage with the ffmpeg command line
// (noisy, so the encoder works as on camera footage) in a temporary folder.

#include "clip_audio.h"
#include "frame_cursor.h"

#include <fmt/format.h>

#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>

using namespace ruvo;
using Clock = std::chrono::steady_clock;

namespace {

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

bool run(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

double percentile(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(share * (values.size() - 1))];
}

} // namespace

int main() {
    QTemporaryDir folder;
    const std::string dir = folder.path().toStdString();
    const std::string clip = dir + "/clip1080.mp4";
    const std::string sound = dir + "/sound.m4a";
    const double length = 10;
    fmt::print("making footage...\n");
    if (!run(fmt::format("ffmpeg -hide_banner -loglevel error -y -f lavfi -i "
                         "testsrc2=size=1920x1080:rate=30:duration={} -vf noise=alls=12:allf=t "
                         "-c:v libx264 -preset veryfast -g 60 -sc_threshold 0 -pix_fmt yuv420p {}",
                         length, clip)) ||
        !run(fmt::format("ffmpeg -hide_banner -loglevel error -y -f lavfi -i "
                         "sine=frequency=330:sample_rate=48000:duration=60 -ac 2 -c:a aac {}",
                         sound)))
        return 1;

    // Sequential decode, the ffmpeg command line first.
    auto start = Clock::now();
    run(fmt::format("ffmpeg -hide_banner -loglevel error -i {} -f null -", clip));
    const double ffmpegFps = length * 30 / secondsSince(start);
    // The same with as many decoder threads as a sequence may hold frames.
    start = Clock::now();
    run(fmt::format("ffmpeg -hide_banner -loglevel error -threads 3 -i {} -f null -", clip));
    const double ffmpegHeldFps = length * 30 / secondsSince(start);
    const auto container = Container::open(clip);
    const auto reader = std::make_shared<VideoReader>(container, *container->video());
    {
        FrameCursor cursor(reader);
        start = Clock::now();
        int frames = 0;
        for (int i = 0; i < length * 30; ++i, ++frames)
            cursor.seekExact(i / 30.0);
        const double fps = frames / secondsSince(start);
        fmt::print("sequential seekExact at 30 fps targets: {:.0f} frames/s; ffmpeg -f null: "
                   "{:.0f} frames/s; ratio {:.2f} (target >= 0.8); ffmpeg -threads 3: {:.0f} "
                   "frames/s; ratio {:.2f}\n",
                   fps, ffmpegFps, fps / ffmpegFps, ffmpegHeldFps, fps / ffmpegHeldFps);
    }

    // One full GOP (60 frames from the key frame at 4 s), the unit a seek
    // costs, beside 60 frames at the command line's rate with our decoder
    // threads.
    start = Clock::now();
    {
        const auto sequence = reader->framesFrom(4.0);
        for (int i = 0; i < 60; ++i)
            sequence->pull();
    }
    const double gop = secondsSince(start) * 1000;
    const double ffmpegGop = 60 / ffmpegHeldFps * 1000;

    // Random seeks.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> anywhere(0, length - 0.1);
    std::vector<double> latencies;
    FrameCursor cursor(reader);
    for (int i = 0; i < 60; ++i) {
        const double t = anywhere(random);
        start = Clock::now();
        cursor.seekExact(t);
        latencies.push_back(secondsSince(start) * 1000);
    }
    const double median = percentile(latencies, 0.5);
    const double p95 = percentile(latencies, 0.95);
    fmt::print("random seekExact (2 s key frames): median {:.1f} ms, p95 {:.1f} ms (target p95 < "
               "150 ms); one full GOP decode {:.1f} ms; p95 / GOP {:.2f}; ffmpeg -threads 3 on "
               "60 frames {:.1f} ms\n",
               median, p95, gop, p95 / gop, ffmpegGop);

    // Mixdown of four overlapping 60 s clips.
    const std::map<std::string, OpenedPtr> opened = {{"m", openMediaFile(sound, MediaAsset{})}};
    std::vector<MediaItem> items;
    for (int i = 0; i < 4; ++i) {
        MediaItem item;
        item.mediaId = "m";
        item.start = i * 2 * kSecond;
        item.duration = 52 * kSecond;
        item.in = i * kSecond;
        item.fadeIn = kSecond;
        item.fadeOut = kSecond;
        items.push_back(item);
    }
    start = Clock::now();
    const auto mixed = mixdown(items, opened, 60 * kSecond, 48000, 2);
    const double work = secondsSince(start);
    fmt::print("mixdown of 60 s, four overlapping clips, 48 kHz stereo: {:.1f} s of audio per "
               "second of work (target > 50); {} frames\n",
               60 / work, mixed[0].size());
    return 0;
}
