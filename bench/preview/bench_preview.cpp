// Prints the preview player's figures: playback of a 1080 x 1920 project
// (two 1080p H.264 clips, one as picture-in-picture, a filter and a text) at
// 540 x 960 on the dummy sound device, with a 60 Hz display refresh; and the
// time from a playhead change to the still drawn, for random jumps beside
// the ffmpeg command line's accurate seek to the same times on the same file
// in the same run, and for a forward drag. Makes its own noisy phone-bitrate
// footage (about 16 Mbit/s, B-frames, a key frame every 2 s) with the ffmpeg
// command line.
//
// Usage: bench_preview [seconds of playback, 60 by default]

#include "edit_ops.h"
#include "factories.h"
#include "preview_player.h"

#include <fmt/format.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <random>

using namespace ruvo;
using Clock = std::chrono::steady_clock;

namespace {

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

bool run(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

// Takes its own copy to sort, so the caller's samples keep their order. The index is rounded down
// with no interpolation: for 50 values and share 0.95, 0.95 * 49 = 46.55 picks index 46, the 47th
// smallest. Share 1 gives the maximum, and an empty list gives 0.
double percentile(std::vector<double> values, double share) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(share * double(values.size() - 1))];
}

// A 540 x 960 box whose display refreshes every 1/60 s, as a window's frame
// callback does; it notes how long each refresh's drawing took and how late
// each refresh ran.
class BenchSurface final : public PreviewSurface {
  public:
    BenchSurface() {
        // The interval takes whole milliseconds, so 16 ticks slightly faster than the 16.67 ms of
        // a true 60 Hz display. A precise timer is needed because Qt's default coarse one may
        // drift by 5 %.
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(16);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { refresh(); });
        m_timer.start();
        m_since.start();
    }
    QSizeF box() const override { return {540, 960}; }
    double pixelRatio() const override { return 1; }
    // Each request is good for one refresh only. Ids start at 1 and rise, so the map also keeps
    // the callbacks in the order they were asked for.
    int requestRefresh(std::function<void()> callback) override {
        m_callbacks.emplace(++m_next, std::move(callback));
        return m_next;
    }
    void cancelRefresh(int id) override { m_callbacks.erase(id); }
    void present(const QImage&) override { ++presents; }

    std::vector<double> drawMs; // per refresh that drew
    int presents = 0;

  private:
    void refresh() {
        // The waiting callbacks are taken out before any runs: one that asks for its next refresh
        // while drawing then lands in the emptied map and waits for the next tick, instead of
        // extending the loop below.
        auto due = std::exchange(m_callbacks, {});
        // Ticks with nothing to draw leave no sample, so idle time can't pull the drawing figures
        // down.
        if (due.empty()) return;
        const auto start = Clock::now();
        for (auto& [id, callback] : due)
            callback();
        drawMs.push_back(msSince(start));
    }
    QTimer m_timer;
    QElapsedTimer m_since;
    std::map<int, std::function<void()>> m_callbacks;
    int m_next = 0;
};

// Runs the event loop until the condition holds or the time is up, so timers and queued replies on
// this thread keep working during the wait. The condition is tested once before the loop starts,
// which makes an already finished job return at once. It is tested again at the end, so false
// means the wait timed out.
template <class Done> bool until(Done done, int ms) {
    QEventLoop loop;
    QTimer poll;
    poll.setTimerType(Qt::PreciseTimer);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done()) loop.quit();
    });
    poll.start(1);
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    if (!done()) loop.exec();
    return done();
}

// Fills in the asset by hand instead of importing it. The path set here is not where the footage
// lies; the real file is tied to the asset's id through the sources, so this must run before a
// player asks for the asset.
MediaAsset pickedVideo(MediaSources& sources, const std::string& file, double seconds) {
    MediaAsset asset;
    asset.id = newId();
    asset.kind = "video";
    asset.path = "media/" + asset.id + ".mp4";
    asset.durationUs = seconds * kSecond;
    sources.rememberPickedFile(asset.id, pickFile(file));
    return asset;
}

} // namespace

int main(int argc, char** argv) {
    // A driver already chosen in the environment is kept. Both variables are set before the
    // application object exists, since Qt picks its platform plugin while constructing it.
    qputenv("SDL_AUDIODRIVER", qgetenv("SDL_AUDIODRIVER").isEmpty() ? "dummy"
                                                                     : qgetenv("SDL_AUDIODRIVER"));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const double length = argc > 1 ? std::atof(argv[1]) : 60;

    QTemporaryDir folder;
    const std::string dir = folder.path().toStdString();
    const std::string main = dir + "/main.mp4", pip = dir + "/pip.mp4";
    fmt::print("making {} s of 1080p footage twice...\n", length);
    for (const auto& [file, pattern] : {std::pair{main, "testsrc2"}, std::pair{pip, "smptehdbars"}})
        if (!run(fmt::format("ffmpeg -hide_banner -loglevel error -y -f lavfi -i "
                             "{}=size=1920x1080:rate=30:duration={} -f lavfi -i "
                             "sine=frequency=330:sample_rate=48000:duration={} -ac 2 "
                             "-vf noise=alls=14:allf=t -c:v libx264 -preset veryfast -b:v 16M "
                             "-maxrate 16M -bufsize 16M -bf 2 -g 60 -pix_fmt yuv420p -c:a aac "
                             "-shortest {}",
                             pattern, length, length, file)))
            return 1;

    // Both files are picked ones; nothing is stored.
    MediaSources sources{[](const std::string&, const std::string& path, QObject*,
                            Reply<std::filesystem::path> reply) {
        // Any lookup of a stored copy is answered immediately with no path and an error text, so
        // it fails at once rather than leaving the caller waiting.
        reply({std::nullopt, "no hay copia guardada de " + path});
    }};

    Project project = createProject("Banco");
    const MediaAsset a = pickedVideo(sources, main, length), b = pickedVideo(sources, pip, length);
    project.media.write().emplace_back(a.id, a);
    project.media.write().emplace_back(b.id, b);
    MediaItem clip = createMediaItem(a);
    clip.duration = length * kSecond;
    clip.filter = Filter{"vivid", 1, {}};
    insertOnMainTrack(project, {clip}, 0);
    MediaItem overlay = createMediaItem(b);
    overlay.duration = length * kSecond;
    overlay.transform.scale = 0.4;
    overlay.transform.x = 0.2;
    overlay.transform.y = -0.25;
    project.tracks[getOrCreateOverlayTrack(project)].write().items.emplace_back(Item(overlay));
    addTextItem(project, "Un texto encima", 0);
    // The text is stretched to the full length like the two clips, so the layers overlap for the
    // whole playback and the load stays even.
    std::get<TextItem>(project.tracks[*findTextTrack(project)].write().items[0].write()).duration =
        length * kSecond;
    const Snapshot snapshot(project);

    // Playback.
    {
        // Declared before the player, which is given a pointer to it, so that it is destroyed
        // after the player.
        BenchSurface surface;
        PreviewPlayer player(sources);
        player.setSurface(&surface);
        std::vector<double> lags;
        bool ended = false;
        player.play(
            snapshot, 0,
            [&](Micros) {
                // Non-finite lags are dropped: a NaN would break the ordering that the
                // percentile's sort relies on.
                if (std::isfinite(player.lastFrameLag())) lags.push_back(player.lastFrameLag());
            },
            [&] { ended = true; });
        // Allows the playing time plus 20 s, so 80 s for the default 60. On a timeout the figures
        // still print, from the samples gathered so far.
        until([&] { return ended; }, int(length * 1000) + 20000);
        const double period = 1000.0 / 60;
        // A refresh counts as missed when its own drawing took longer than 16.67 ms; a tick that
        // merely came late is not counted.
        const auto missed = std::count_if(surface.drawMs.begin(), surface.drawMs.end(),
                                          [&](double ms) { return ms > period; });
        const double frame = 1000.0 / 30;
        fmt::print("playback {} s at 540x960: {} refreshes drawn, {} missed ({:.2f} %); drawing "
                   "median {:.1f} ms, p95 {:.1f} ms (a refresh is {:.1f} ms)\n",
                   length, surface.drawMs.size(), missed,
                   100.0 * double(missed) / std::max<std::size_t>(1, surface.drawMs.size()),
                   percentile(surface.drawMs, 0.5), percentile(surface.drawMs, 0.95), period);
        fmt::print("shown frame behind the audio clock: median {:.1f} ms, p95 {:.1f} ms, max "
                   "{:.1f} ms (one frame is {:.1f} ms; a correct frame is 0 to {:.1f} ms "
                   "behind)\n",
                   percentile(lags, 0.5) * 1000, percentile(lags, 0.95) * 1000,
                   percentile(lags, 1) * 1000, frame, frame);
    }

    // Still latency: random jumps, then a forward drag, on the main clip
    // alone.
    Project single = createProject("Banco");
    single.media.write().emplace_back(a.id, a);
    MediaItem only = createMediaItem(a);
    only.duration = length * kSecond;
    insertOnMainTrack(single, {only}, 0);
    const Snapshot still(single);
    BenchSurface surface;
    PreviewPlayer player(sources);
    player.setSurface(&surface);
    // The count of drawn stills is read before the request, so a still finished inside the call
    // itself is noticed too. Polling adds up to about 1 ms to a result, and a still that never
    // comes is recorded as roughly 10 000 ms.
    const auto stillAt = [&](Micros t) {
        const int drawn = player.stillsDrawn();
        const auto start = Clock::now();
        player.renderStill(still, t);
        until([&] { return player.stillsDrawn() > drawn; }, 10000);
        return msSince(start);
    };
    // Its time is thrown away, which keeps the opening cost out of the jumps.
    stillAt(0); // opens the file
    // The fixed seed repeats the same jumps and drag steps on every run of the same build.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> anywhere(0, length - 0.1);
    std::vector<double> jumps, ffmpeg;
    for (int i = 0; i < 50; ++i) {
        // Snaps to the 30 fps frame grid: 2.345 s is frame 70.35, rounded to 70, so 2.3333 s.
        const double t = std::round(anywhere(random) * 30) / 30;
        jumps.push_back(stillAt(t * kSecond));
        // This time includes starting the process and opening the file, which the player's own
        // jumps no longer pay.
        const auto start = Clock::now();
        run(fmt::format("ffmpeg -hide_banner -loglevel error -ss {:.4f} -i {} -frames:v 1 -f null -",
                        t, main));
        ffmpeg.push_back(msSince(start));
    }
    fmt::print("random jumps, 50 stills: median {:.1f} ms, p95 {:.1f} ms; ffmpeg -ss T -i FILE "
               "-frames:v 1 -f null -: median {:.1f} ms, p95 {:.1f} ms; p95 ratio {:.2f} "
               "(target <= 1.2)\n",
               percentile(jumps, 0.5), percentile(jumps, 0.95), percentile(ffmpeg, 0.5),
               percentile(ffmpeg, 0.95), percentile(jumps, 0.95) / percentile(ffmpeg, 0.95));
    std::uniform_int_distribution<int> step(1, 15);
    std::vector<double> drag;
    int frameIndex = 30;
    stillAt(frameIndex * kSecond / 30.0);
    // Read after the jumps and the drag's first still, so that only restarts during the drag are
    // reported.
    const int restarts = player.stillRestarts();
    // Stops at 200 stills or one second before the end. For 60 s the limit is frame 1770, so the
    // last step reaches at most 1769 + 15 = 1784 of 1800. With 2 s or less the loop never runs and
    // the percentiles print 0.
    while (frameIndex < (length - 1) * 30 && drag.size() < 200) {
        frameIndex += step(random);
        drag.push_back(stillAt(frameIndex * kSecond / 30.0));
    }
    fmt::print("forward drag, {} stills 1 to 15 frames apart: median {:.1f} ms, p95 {:.1f} ms "
               "(target p95 < 40 ms); {} started again from a key frame\n",
               drag.size(), percentile(drag, 0.5), percentile(drag, 0.95),
               player.stillRestarts() - restarts);
    return 0;
}
