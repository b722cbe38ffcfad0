// Frame drawing cost at 1080 x 1920 against one bare smoothed drawImage of the
// same 1920 x 1080 source into the same frame, measured side by side:
//   (a) one clip with a filter and an adjustment, one subtitle with highlight;
//   (b) blurred backdrop, a blur transition between two clips with effects,
//       an overlay clip and three texts with shadows.
// Prints the median of 100 frames in milliseconds and the ratio to the bare
// draw; the three are drawn in turn, frame after frame.

#include "bench_subtitle.h"
#include "clip.h"
#include "factories.h"
#include "fonts.h"
#include "frame.h"

#include <QGuiApplication>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

using namespace ruvo;
using namespace ruvo::render;

namespace {

constexpr int kW = 1080, kH = 1920;

QImage footage() {
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    std::mt19937 noise(7);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb((x / 8 + static_cast<int>(noise() % 40)) % 256,
                           (y / 5 + static_cast<int>(noise() % 40)) % 256, (x + y) / 12 % 256);
    }
    return image;
}

// The median milliseconds of each run, over 100 rounds that take every run
// once in turn, so that a shared machine's changing load falls on all of
// them alike.
std::vector<double> medianMs(const std::vector<std::function<void()>>& runs) {
    std::vector<std::vector<double>> times(runs.size());
    for (int i = 0; i < 100; ++i)
        for (std::size_t r = 0; r < runs.size(); ++r) {
            const auto start = std::chrono::steady_clock::now();
            runs[r]();
            times[r].push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count());
        }
    std::vector<double> medians;
    for (auto& t : times) {
        std::nth_element(t.begin(), t.begin() + 50, t.end());
        medians.push_back(t[50]);
    }
    return medians;
}

// A clip of a 1920 x 1080 video placed at `start`.
MediaItem clip(Micros start, Micros duration) {
    MediaAsset footage;
    footage.id = "footage";
    footage.kind = "video";
    footage.durationUs = duration;
    MediaItem item = createMediaItem(footage);
    item.start = start;
    return item;
}

Project caseA() {
    Project project = createProject("a");
    MediaItem main = clip(0, 10 * kSecond);
    main.filter = Filter{"warm", 1, {}};
    main.adjust = Adjust{};
    main.adjust->brightness = 0.2;
    project.tracks[0].write().items.push_back(Item(main));
    project.tracks[1].write().items.push_back(Item(bench::subtitle(10 * kSecond)));
    return project;
}

Project caseB() {
    Project project = createProject("b");
    project.canvas.background = Background{"blur", std::nullopt, 1.0, {}};
    MediaItem first = clip(0, 4 * kSecond);
    first.transitionOut = TimedLook{"blur", kSecond, {}};
    first.filter = Filter{"vivid", 1, {}};
    first.effects = {{"kenburns", {}, {}}, {"vhs", {}, {}}};
    MediaItem second = clip(4 * kSecond, 4 * kSecond);
    second.filter = Filter{"teal", 1, {}};
    second.adjust = Adjust{};
    second.adjust->vignette = 0.5;
    second.effects = {{"pulse", {}, {}}, {"flash", {}, {}}};
    project.tracks[0].write().items.push_back(Item(first));
    project.tracks[0].write().items.push_back(Item(second));
    Track overlay = createTrack("overlay");
    MediaItem pip = clip(0, 8 * kSecond);
    pip.transform.scale = 0.4;
    pip.transform.x = 0.4;
    pip.transform.y = -0.5;
    overlay.items.push_back(Item(pip));
    project.tracks.push_back(overlay);
    for (int i = 0; i < 3; ++i) {
        TextItem text = i == 0
                            ? bench::subtitle(10 * kSecond)
                            : createTextItem("Título número " + std::to_string(i), 0, 8 * kSecond);
        text.transform.y = -0.6 + 0.5 * i;
        text.style.shadow = TextShadow{"rgba(0,0,0,0.6)", 0.15, 0.04, 0.06, {}};
        project.tracks[1].write().items.push_back(Item(text));
    }
    return project;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ensureFonts();
    const FrameSource source{footage(), nullptr};
    QImage frame(kW, kH, QImage::Format_ARGB32_Premultiplied);

    const QSizeF fitted = fitSize(kW, kH, 1920, 1080, 1);
    const auto bare = [&] {
        QPainter painter(&frame);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF((kW - fitted.width()) / 2, (kH - fitted.height()) / 2,
                                 fitted.width(), fitted.height()),
                          source.image);
    };
    const auto frameFor = [&](const MediaItem&) -> std::optional<FrameSource> { return source; };
    const Project projectA = caseA(), projectB = caseB();
    // The benchmark draws as an owner does, frame after frame with one cache.
    RenderCache cache;
    const auto draw = [&](const Project& project, Micros t) {
        return [&project, t, &frame, &frameFor, &cache] {
            render::Canvas canvas(frame, cache);
            drawFrame(canvas, kW, kH, project, t, frameFor);
        };
    };
    const std::vector<double> ms =
        medianMs({bare, draw(projectA, 1.0 * kSecond), draw(projectB, 3.8 * kSecond)});
    const double a = ms[1], b = ms[2];
    std::printf("bare smoothed drawImage 1920x1080 -> 1080x1920: %.2f ms\n", ms[0]);
    std::printf("(a) clip with filter and adjustment + highlighted subtitle: %.2f ms, %.2fx "
                "(target <= 3x)\n",
                a, a / ms[0]);
    std::printf("(b) blurred backdrop, blur transition, overlay, 3 shadowed texts: %.2f ms, %.2fx "
                "(target <= 8x)\n",
                b, b / ms[0]);
    return 0;
}
