// The whole export on real footage: a 1920 x 1080 H.264 clip with grain and
// sound, a filter, a dissolve into a second clip of the same file, and one
// subtitle line with its highlight, exported at 1080 x 1920 and 30 fps by
// the real pipeline. Prints the export time, frames per second, the real-time
// factor and the process's peak memory, and the ratio to the ffmpeg command
// line transcoding the same source to the same size with the same encoder,
// preset and quantizer, timed in the same run. The export evens the
// loudness, as the export sheet does by default; the share of the export
// time that costs is timed on a mix of the same length.
//
//   bench_export [--seconds S] [--short SIDE] [--cores N]
//
// --cores keeps the run (and the ffmpeg child) on the first N processors;
// --seconds 60 --short 2160 measures the peak memory of a long 4K export.

#include "bench_subtitle.h"
#include "desktop_project_store.h"
#include "export_video.h"
#include "factories.h"
#include "loudness.h"
#include "media_sources.h"
#include "video_encoder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

extern "C" {
#include <libavutil/log.h>
}

#include <fmt/format.h>

#include <sched.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <thread>

using namespace ruvo;
using namespace ruvo::exporting;
namespace fs = std::filesystem;

namespace {

struct Settings {
    int seconds = 10;
    int shortSide = 1080;
    int cores = 0; // all
};

Settings parse(int argc, char** argv) {
    Settings settings;
    for (int i = 1; i + 1 < argc; i += 2) {
        const int value = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--seconds")) settings.seconds = value;
        if (!std::strcmp(argv[i], "--short")) settings.shortSide = value;
        if (!std::strcmp(argv[i], "--cores")) settings.cores = value;
    }
    return settings;
}

void keepToCores(int cores) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int i = 0; i < cores; ++i)
        CPU_SET(i, &set);
    if (sched_setaffinity(0, sizeof set, &set) != 0) std::perror("sched_setaffinity");
}

// Runs a tool and returns its wall time in seconds; exits on failure.
double timed(const QString& program, const QStringList& arguments) {
    QElapsedTimer clock;
    clock.start();
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitCode() != 0) {
        fmt::print(stderr, "{} failed: {}\n", program.toStdString(),
                   process.readAllStandardError().toStdString());
        std::exit(1);
    }
    return clock.elapsed() / 1000.0;
}

// Camera-like footage: moving patterns under fresh grain on every frame, at
// the bitrate a phone records 1080p at.
void makeFootage(const fs::path& file, int seconds) {
    timed("ffmpeg",
          {"-v",
           "error",
           "-y",
           "-f",
           "lavfi",
           "-i",
           QStringLiteral("testsrc2=size=1920x1080:rate=30:duration=%1,noise=alls=14:allf=t+u")
               .arg(seconds),
           "-f",
           "lavfi",
           "-i",
           QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1").arg(seconds),
           "-ac",
           "2",
           "-c:v",
           "libx264",
           "-preset",
           "veryfast",
           "-b:v",
           "16M",
           "-maxrate",
           "20M",
           "-bufsize",
           "32M",
           "-g",
           "60",
           "-pix_fmt",
           "yuv420p",
           "-c:a",
           "aac",
           "-b:a",
           "192k",
           QString::fromStdString(file.string())});
}

Project benchProject(const MediaAsset& footage, int seconds) {
    Project project = createProject("Bench", "9:16");
    const Micros half = seconds * kSecond / 2;
    MediaItem first = createMediaItem(footage);
    first.duration = half;
    first.filter = Filter{"vivid", 1, {}};
    first.transitionOut = TimedLook{"dissolve", 500'000, {}};
    MediaItem second = createMediaItem(footage);
    second.start = half;
    second.duration = half;
    second.in = 2 * kSecond;
    auto& main = project.tracks[0].write();
    main.items.push_back(Item{first});
    main.items.push_back(Item{second});
    Track subtitles = createTrack("text");
    subtitles.subtitles = true;
    subtitles.items.push_back(Item{bench::subtitle(seconds * kSecond)});
    project.tracks.push_back(subtitles);
    project.media.write().emplace_back(footage.id, footage);
    return project;
}

// Seconds that evening the loudness of a stereo mix that long takes: music
// with loud beats, the case where the limiter works.
double evenLoudnessSeconds(int seconds) {
    const auto frames = static_cast<std::size_t>(seconds) * 48000;
    AudioBuffer mix(2, std::vector<float>(frames));
    std::uint32_t noise = 1;
    for (std::size_t i = 0; i < frames; ++i) {
        noise = noise * 1664525u + 1013904223u;
        const double t = static_cast<double>(i) / 48000;
        const double beat = std::fmod(t, 0.5) < 0.01 ? 0.9 : 0.1;
        const double grain = static_cast<double>(noise >> 8) / (1 << 24) - 0.5;
        mix[0][i] = mix[1][i] =
            static_cast<float>(beat * std::sin(2 * std::numbers::pi * 110 * t) + 0.05 * grain);
    }
    QElapsedTimer clock;
    clock.start();
    evenLoudness(mix, 48000);
    return static_cast<double>(clock.nsecsElapsed()) / 1e9;
}

double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

} // namespace

int main(int argc, char** argv) {
    const Settings settings = parse(argc, argv);
    av_log_set_level(AV_LOG_ERROR);
    if (settings.cores > 0) keepToCores(settings.cores);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    QTemporaryDir temp;
    const fs::path data = fs::canonical(temp.path().toStdString());
    MediaAsset footage;
    footage.id = newId();
    footage.kind = "video";
    footage.path = "media/footage.mp4";
    footage.durationUs = settings.seconds * kSecond + 2 * kSecond;
    Project project = benchProject(footage, settings.seconds);
    const fs::path source = data / "projects" / project.id / footage.path;
    fs::create_directories(source.parent_path());
    makeFootage(source, settings.seconds + 2);

    DesktopProjectStore store(host::FileService({data}, {data}), data);
    MediaSources sources(store);
    QEventLoop loop;
    std::optional<ExportResult> result;
    QString failure;
    QElapsedTimer clock;
    clock.start();
    exportVideo(
        sources, project, {settings.shortSide, 30, {}, {}, true},
        [&](ExportResult r) {
            result = std::move(r);
            loop.quit();
        },
        [&](ExportFailure f) {
            failure = f.message;
            loop.quit();
        });
    loop.exec();
    const double exportSeconds = clock.elapsed() / 1000.0;
    if (!result) {
        fmt::print(stderr, "export failed: {}\n", failure.toStdString());
        return 1;
    }
    const double peak = peakMegabytes();
    if (const char* keep = std::getenv("RUVO_BENCH_KEEP")) {
        std::FILE* out = std::fopen(keep, "wb");
        const auto bytes = result->bytes->contiguous();
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }

    // The same source fitted into the same size, with the same encoder,
    // preset and quantizer; key frames every 2 s as the export places them.
    const QString reference = QString::fromStdString((data / "reference.mp4").string());
    const double ffmpegSeconds =
        timed("ffmpeg", {"-v",
                         "error",
                         "-y",
                         "-i",
                         QString::fromStdString(source.string()),
                         "-t",
                         QString::number(settings.seconds),
                         "-vf",
                         QStringLiteral("scale=%1:-2,pad=%1:%2:(ow-iw)/2:(oh-ih)/2")
                             .arg(result->width)
                             .arg(result->height),
                         "-c:v",
                         "libx264",
                         "-preset",
                         defaultX264Preset,
                         "-x264-params",
                         "qp=22:ipratio=1:pbratio=1:8x8dct=1:scenecut=0",
                         "-g",
                         "1000000",
                         "-force_key_frames",
                         "expr:gte(t,n_forced*2)",
                         "-c:a",
                         "aac",
                         "-b:a",
                         "192k",
                         reference});

    const int frames = settings.seconds * 30;
    const unsigned cores = settings.cores > 0 ? static_cast<unsigned>(settings.cores)
                                              : std::thread::hardware_concurrency();
    fmt::print("export of {} s at {}x{} 30 fps on {} cores (x264 preset {})\n", settings.seconds,
               result->width, result->height, cores, defaultX264Preset);
    fmt::print("  ruvo:   {:.2f} s, {:.1f} frames/s, {:.2f}x real time, {:.1f} MB file, peak "
               "memory {:.0f} MB\n",
               exportSeconds, frames / exportSeconds, settings.seconds / exportSeconds,
               result->bytes->size() / 1e6, peak);
    fmt::print("  ffmpeg: {:.2f} s, {:.1f} frames/s, {:.1f} MB file\n", ffmpegSeconds,
               frames / ffmpegSeconds, fs::file_size(reference.toStdString()) / 1e6);
    fmt::print("  ratio ruvo / ffmpeg: {:.2f} (target at most 1.3)\n",
               exportSeconds / ffmpegSeconds);
    const double loudness = evenLoudnessSeconds(settings.seconds);
    fmt::print("  even loudness: {:.3f} s, {:.1f} % of the export (target under 5 %)\n", loudness,
               100 * loudness / exportSeconds);
    return 0;
}
