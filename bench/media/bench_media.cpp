// Prints the media engine's figures, each beside its reference measured in
// the same run: sequential decode through the frame cursor against
// `ffmpeg -f null -`, random seekExact on fresh cursors against a plain
// libavformat/libavcodec loop in this process, the peak memory of three 4K
// cursors walking at once, and the offline mixdown. Makes its own phone-like
// footage with the ffmpeg command line in a temporary folder: 1080p30 H.264
// at about 16 Mbit/s (noisy, so the encoder works as on camera footage) and
// 4K30 HEVC 10-bit.
//
// bench_media --walk FILE: walks three cursors over FILE at once and prints
// the process's peak resident memory (run as a child, so that nothing else
// counts).

#include "clip_audio.h"
#include "ffmpeg.h"
#include "frame_cursor.h"

#include <fmt/format.h>

#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

using namespace ruvo;
using Clock = std::chrono::steady_clock;

namespace {

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

bool run(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

std::string output(const std::string& command) {
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        std::array<char, 256> buffer{};
        while (fgets(buffer.data(), buffer.size(), pipe))
            text += buffer.data();
        pclose(pipe);
    }
    return text;
}

double percentile(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(share * (values.size() - 1))];
}

int decoderThreads() {
    return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
}

// 30 fixed targets spread over the clip, none on a frame boundary.
std::vector<double> seekTargets(double length) {
    std::vector<double> targets;
    for (int i = 0; i < 30; ++i)
        targets.push_back(std::fmod(i * 7.31 + 0.417, length - 0.2));
    return targets;
}

// The reference for seeks: open once, then for each target seek backward to
// the key frame, decode up to the frame shown at the target and convert that
// one to RGB, as a plain libav program would.
std::vector<double> plainSeeks(const std::string& file, const std::vector<double>& targets) {
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, file.c_str(), nullptr, nullptr) < 0) return {};
    avformat_find_stream_info(raw, nullptr);
    const int index = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    AVStream* stream = raw->streams[index];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoder, stream->codecpar);
    decoder->thread_count = decoderThreads();
    decoder->thread_type = FF_THREAD_FRAME;
    avcodec_open2(decoder, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* scale = nullptr;
    std::vector<uint8_t> rgb;
    std::vector<double> latencies;
    const double base = av_q2d(stream->time_base);
    const double start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time * base;
    for (const double target : targets) {
        const auto began = Clock::now();
        const double aim = start + target;
        av_seek_frame(raw, index, static_cast<int64_t>(aim / base), AVSEEK_FLAG_BACKWARD);
        avcodec_flush_buffers(decoder);
        bool reached = false;
        while (!reached && av_read_frame(raw, packet) >= 0) {
            if (packet->stream_index == index) avcodec_send_packet(decoder, packet);
            av_packet_unref(packet);
            while (!reached && avcodec_receive_frame(decoder, frame) == 0) {
                const double pts = frame->best_effort_timestamp * base;
                const double duration = frame->pkt_duration * base;
                if (pts + duration > aim) {
                    scale = sws_getCachedContext(scale, frame->width, frame->height,
                                                 static_cast<AVPixelFormat>(frame->format),
                                                 frame->width, frame->height, AV_PIX_FMT_BGR0,
                                                 SWS_BILINEAR, nullptr, nullptr, nullptr);
                    rgb.resize(static_cast<std::size_t>(frame->width) * frame->height * 4);
                    uint8_t* planes[4] = {rgb.data(), nullptr, nullptr, nullptr};
                    int strides[4] = {frame->width * 4, 0, 0, 0};
                    sws_scale(scale, frame->data, frame->linesize, 0, frame->height, planes,
                              strides);
                    reached = true;
                }
                av_frame_unref(frame);
            }
        }
        latencies.push_back(secondsSince(began) * 1000);
    }
    sws_freeContext(scale);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&raw);
    return latencies;
}

struct Footage {
    std::string name;
    std::string file;
    double length;
    double rate;
};

void benchFootage(const Footage& footage) {
    fmt::print("\n{}\n", footage.name);
    const std::string mbits =
        output(fmt::format("ffprobe -v error -show_entries format=bit_rate -of csv=p=0 {}",
                           footage.file));
    fmt::print("  bitrate {:.1f} Mbit/s\n", std::atof(mbits.c_str()) / 1e6);
    const int frames = static_cast<int>(std::lround(footage.length * footage.rate));

    // Sequential decode: the command line with its default threads, then
    // every frame through a cursor.
    auto start = Clock::now();
    run(fmt::format("ffmpeg -hide_banner -loglevel error -i {} -f null -", footage.file));
    const double ffmpegFps = frames / secondsSince(start);
    const auto container = Container::open(footage.file);
    const auto reader = std::make_shared<VideoReader>(container, *container->video());
    {
        FrameCursor cursor(reader);
        start = Clock::now();
        for (int i = 0; i < frames; ++i)
            cursor.seekExact(i / footage.rate);
        const double fps = frames / secondsSince(start);
        fmt::print("  sequential decode, RGB frames through FrameCursor: {:.0f} frames/s\n"
                   "  ffmpeg -i FILE -f null - (default threads, no RGB): {:.0f} frames/s\n"
                   "  ratio {:.2f} (target >= 0.9)\n",
                   fps, ffmpegFps, fps / ffmpegFps);
    }

    // Random seeks, each on a fresh cursor, beside the plain loop.
    const std::vector<double> targets = seekTargets(footage.length);
    std::vector<double> ours;
    for (const double t : targets) {
        start = Clock::now();
        FrameCursor cursor(reader);
        cursor.seekExact(t);
        ours.push_back(secondsSince(start) * 1000);
    }
    const std::vector<double> plain = plainSeeks(footage.file, targets);
    const double p95 = percentile(ours, 0.95);
    const double plainP95 = percentile(plain, 0.95);
    fmt::print("  random seekExact on a fresh cursor, 30 targets: median {:.1f} ms, p95 {:.1f} ms\n"
               "  plain libav loop (seek back to the key frame, decode to the target): "
               "median {:.1f} ms, p95 {:.1f} ms\n"
               "  p95 ratio {:.2f} (target <= 1.2)\n",
               percentile(ours, 0.5), p95, percentile(plain, 0.5), plainP95, p95 / plainP95);
}

// Three cursors walking the same 4K clip at 30 fps at once, as the preview
// holds them; prints the peak resident memory.
int walkThree(const std::string& file) {
    const auto container = Container::open(file);
    const auto reader = std::make_shared<VideoReader>(container, *container->video());
    const double length = container->duration();
    std::vector<std::thread> walkers;
    for (int w = 0; w < 3; ++w)
        walkers.emplace_back([reader, length, w] {
            FrameCursor cursor(reader);
            for (double t = w * 0.5; t < length; t += 1.0 / 30)
                cursor.seekExact(t);
        });
    for (auto& walker : walkers)
        walker.join();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    fmt::print("{}\n", usage.ru_maxrss);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--walk") return walkThree(argv[2]);
    QTemporaryDir folder;
    const std::string dir = folder.path().toStdString();
    const Footage hd{"1080p30 H.264 phone clip", dir + "/phone1080.mp4", 10, 30};
    const Footage uhd{"2160p30 HEVC 10-bit phone clip", dir + "/phone2160.mp4", 4, 30};
    const std::string sound = dir + "/sound.m4a";
    fmt::print("making footage...\n");
    if (!run(fmt::format("ffmpeg -hide_banner -loglevel error -y -f lavfi -i "
                         "testsrc2=size=1920x1080:rate=30:duration={} -vf noise=alls=12:allf=t "
                         "-c:v libx264 -preset veryfast -b:v 16M -maxrate 18M -bufsize 16M -g 30 "
                         "-pix_fmt yuv420p {}",
                         hd.length, hd.file)) ||
        !run(fmt::format("ffmpeg -hide_banner -loglevel error -y -f lavfi -i "
                         "testsrc2=size=3840x2160:rate=30:duration={} -c:v libx265 -preset "
                         "ultrafast -b:v 40M -pix_fmt yuv420p10le -x265-params "
                         "log-level=none:keyint=30 -tag:v hvc1 {}",
                         uhd.length, uhd.file)) ||
        !run(fmt::format("ffmpeg -hide_banner -loglevel error -y -f lavfi -i "
                         "sine=frequency=330:sample_rate=48000:duration=60 -ac 2 -c:a aac {}",
                         sound)))
        return 1;
    fmt::print("decoder frame threads per reader: {}\n", decoderThreads());
    benchFootage(hd);
    benchFootage(uhd);

    const std::string peak = output(fmt::format("{} --walk {}", argv[0], uhd.file));
    fmt::print("\nthree 4K HEVC cursors walking at once: peak resident memory {:.0f} MB (target < "
               "2048 MB)\n",
               std::atof(peak.c_str()) / 1024);

    // Mixdown of four overlapping 60 s clips.
    const std::map<std::string, OpenedPtr> opened = {{"m", openMediaFile(sound, MediaAsset{})}};
    std::vector<MediaItem> items;
    for (int i = 0; i < 4; ++i) {
        MediaItem item;
        item.mediaId = std::string("m"); // assigning the literal trips a false GCC 12 -Wrestrict warning
        item.start = i * 2 * kSecond;
        item.duration = 52 * kSecond;
        item.in = i * kSecond;
        item.fadeIn = kSecond;
        item.fadeOut = kSecond;
        items.push_back(item);
    }
    const auto start = Clock::now();
    const auto mixed = mixdown(items, opened, 60 * kSecond, 48000, 2);
    const double work = secondsSince(start);
    fmt::print("\nmixdown of 60 s, four overlapping clips, 48 kHz stereo: {:.1f} s of audio per "
               "second of work (target > 50); {} frames\n",
               60 / work, mixed[0].size());
    return 0;
}
