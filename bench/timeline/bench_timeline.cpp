// Prints the timeline's figures: the layout of a project of 500 main clips
// with filmstrips and 200 texts after an edit and after a zoom step (the
// pure layout, and the controller's whole refresh with its clip model), and
// the waveform peaks of a 42-minute MP3 and of a 10-minute 1080p clip's
// sound beside the ffmpeg command line decoding the same sound, in the same
// run. Makes its media with the ffmpeg command line in a temporary folder.
//   bench_timeline [--no-media]

#include "item_time.h"
#include "timeline_controller.h"
#include "timeline_fixture.h"
#include "waveform_peaks.h"

#include <fmt/format.h>

#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>

using namespace ruvo;
using Clock = std::chrono::steady_clock;
using fixture::sec;

namespace {

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

bool run(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

struct Figures {
    double median, p95;
};

// Milliseconds of each call, after a few to warm up.
Figures measure(int count, const std::function<void(int)>& work) {
    for (int i = 0; i < 5; ++i)
        work(i);
    std::vector<double> ms;
    for (int i = 0; i < count; ++i) {
        const auto start = Clock::now();
        work(i);
        ms.push_back(secondsSince(start) * 1000);
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[static_cast<std::size_t>(0.95 * (ms.size() - 1))]};
}

void print(const char* what, Figures figures) {
    fmt::print("{:<48} median {:.3f} ms, p95 {:.3f} ms (target < 2 ms)\n", what, figures.median,
               figures.p95);
}

void layoutFigures() {
    fixture::ProjectBuilder built;
    std::vector<std::string> assets;
    for (int i = 0; i < 50; ++i)
        assets.push_back(built.asset("video", 20 * sec, 12));
    std::vector<std::string> clips;
    for (int i = 0; i < 500; ++i)
        clips.push_back(built.main(assets[static_cast<std::size_t>(i) % assets.size()],
                                   (2 + i % 7) * sec));
    for (int i = 0; i < 200; ++i)
        built.text(fmt::format("Texto {}", i), i * 10 * sec, 2 * sec);
    EditorStore store;
    store.open(built.snapshot());
    TimelineController timeline;
    timeline.attach(store);
    QObject::connect(&timeline, &TimelineController::scrollRequested, &timeline,
                     [&](double x) { timeline.scrolled(x); });
    timeline.setWindowWidth(1280);
    timeline.setWindowHeight(820);
    timeline.setViewportWidth(1280);
    // Somewhere in the middle of the project, with a clip there selected.
    const Micros middle = projectDuration(**store.project()) / 2;
    store.setPlayhead(middle);
    std::string selected;
    for (const auto& item : (*store.project())->tracks[0]->items)
        if (itemStart(*item) <= middle && itemEnd(*item) > middle) selected = itemId(*item);
    store.select(selected);
    fmt::print("project: {} main clips, {} texts, {:.0f} s; clips laid out in view: {}\n",
               clips.size(), 200, projectDuration(**store.project()) / sec,
               timeline.clips()->rowCount());

    const auto input = [&] {
        timeline::TimelineInput in;
        in.project = &**store.project();
        in.pps = timeline.pps();
        in.viewportWidth = 1280;
        in.windowWidth = 1280;
        in.windowHeight = 820;
        in.scrollX = store.playhead() / sec * timeline.pps();
        in.playhead = store.playhead();
        in.selectedId = store.selectedId();
        return in;
    };
    // A live trim: each pointer move recomputes the trim from the snapshot
    // of the press, then lays the timeline out.
    const Snapshot before = *store.project();
    print("trim edit + layout (pure functions)", measure(400, [&](int i) {
              Project edited = *before;
              trimItem(edited, selected, TrimEdge::Right, -(i % 40) * 10000.0);
              timeline::TimelineInput in = input();
              in.project = &edited;
              const auto layout = timeline::layoutTimeline(in);
              if (layout.clips.empty()) std::abort();
          }));
    print("live trim step (edit + layout + clip model)", measure(400, [&](int i) {
              store.liveFrom(before, [&](Project& p) {
                  trimItem(p, selected, TrimEdge::Right, -(i % 40) * 10000.0);
              });
          }));
    store.commitFrom(before);
    print("layout after a zoom step (pure)", measure(400, [&](int i) {
              timeline::TimelineInput in = input();
              in.pps = i % 2 ? 64 * 1.4 : 64;
              in.scrollX = in.playhead / sec * in.pps;
              const auto layout = timeline::layoutTimeline(in);
              if (layout.clips.empty()) std::abort();
          }));
    print("zoom step (controller, clip model, re-scroll)", measure(400, [&](int i) {
              if (i % 2) timeline.zoomIn(); else timeline.zoomOut();
          }));
}

void peaksFigures(const std::string& what, const std::string& file) {
    // The same sound decoded by the command line, video left alone.
    auto start = Clock::now();
    run(fmt::format("ffmpeg -hide_banner -loglevel error -threads 1 -i {} -vn -f null -", file));
    const double reference = secondsSince(start);
    start = Clock::now();
    const WaveformPeaks peaks = computeWaveformPeaks(file);
    const double ours = secondsSince(start);
    fmt::print("{:<26} peaks {:.2f} s ({} values); ffmpeg -vn -f null {:.2f} s; ratio {:.2f} "
               "(target <= 1.5)\n",
               what, ours, peaks.values.size(), reference, ours / reference);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    layoutFigures();
    if (argc > 1 && std::strcmp(argv[1], "--no-media") == 0) return 0;

    QTemporaryDir folder;
    const std::string mp3 = folder.path().toStdString() + "/long.mp3";
    const std::string clip = folder.path().toStdString() + "/clip1080.mp4";
    fmt::print("making a 42-minute MP3 and a 10-minute 1080p clip...\n");
    if (!run(fmt::format("ffmpeg -hide_banner -loglevel error -y -f lavfi -i "
                         "\"sine=frequency=330:sample_rate=44100:duration=2520\" -f lavfi -i "
                         "\"anoisesrc=d=2520:a=0.2:r=44100\" -filter_complex amix=inputs=2 -ac 2 "
                         "-b:a 128k {}",
                         mp3)) ||
        !run(fmt::format("ffmpeg -hide_banner -loglevel error -y -f lavfi -i "
                         "testsrc2=size=1920x1080:rate=30:duration=600 -f lavfi -i "
                         "\"sine=frequency=440:sample_rate=48000:duration=600\" -c:v libx264 "
                         "-preset ultrafast -threads 4 -pix_fmt yuv420p -c:a aac -ac 2 {}",
                         clip)))
        return 1;
    peaksFigures("42-minute MP3", mp3);
    peaksFigures("10-minute 1080p clip", clip);
    return 0;
}
