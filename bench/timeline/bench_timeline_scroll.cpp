// Prints the frame times of the timeline's Quick scene while its lanes
// scroll at a constant speed for 10 s (the playhead moving as in playback,
// 2 s of timeline per second), over a project of 500 main clips with
// filmstrips and 200 texts: the share of frames over 16.7 ms (target none).
// Run it under Xvfb for a real window:
//   xvfb-run -a -s "-screen 0 1920x1080x24" bench_timeline_scroll [--still]
// With --still the same frames are drawn without scrolling: the window's
// own cost, for comparison.

#include "item_time.h"
#include "timeline_fixture.h"
#include "timeline_scene.h"

#include <fmt/format.h>

#include <QElapsedTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>

Q_IMPORT_QML_PLUGIN(RuvoPlugin)

using namespace ruvo;
using fixture::sec;

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    fixture::ProjectBuilder built;
    std::vector<std::string> assets;
    for (int i = 0; i < 50; ++i)
        assets.push_back(built.asset("video", 20 * sec, 12));
    for (int i = 0; i < 500; ++i)
        built.main(assets[static_cast<std::size_t>(i) % assets.size()], (2 + i % 7) * sec);
    for (int i = 0; i < 200; ++i)
        built.text(fmt::format("Texto {}", i), i * 10 * sec, 2 * sec);
    TimelineScene scene(built.project, {1280, 820}, 250);
    if (!scene.timeline) return 1;
    QTest::qWait(500);

    std::vector<double> frames;
    QElapsedTimer clock;
    clock.start();
    qint64 last = -1;
    QObject::connect(scene.app.window, &QQuickWindow::frameSwapped, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (last >= 0) frames.push_back((now - last) / 1e6);
        last = now;
    });
    // Every 4 ms the playhead moves on by the time passed, as playback does.
    const Micros from = 100 * sec;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    const bool still = argc > 1 && QByteArray(argv[1]) == "--still";
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (!still) scene.store().setPlayhead(from + clock.nsecsElapsed() / 1000.0 * 2);
        scene.app.window->update();
    });
    tick.start(4);
    QTest::qWait(10000);
    tick.stop();
    if (frames.empty()) return 1;
    std::sort(frames.begin(), frames.end());
    const auto slow = std::count_if(frames.begin(), frames.end(), [](double ms) { return ms > 16.7; });
    fmt::print("scrolling 10 s at 128 px/s: {} frames, median {:.1f} ms, p95 {:.1f} ms, max {:.1f} ms, "
               "over 16.7 ms: {} ({:.1f} %, target none); clips instantiated: {}\n",
               frames.size(), frames[frames.size() / 2],
               frames[static_cast<std::size_t>(0.95 * (frames.size() - 1))], frames.back(), slow,
               100.0 * static_cast<double>(slow) / static_cast<double>(frames.size()),
               scene.timeline->clips()->rowCount());
    return 0;
}
