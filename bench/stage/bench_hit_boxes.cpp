// The hit boxes of one frame with a clip, an overlay and 30 texts on the
// picture of a 1280 x 820 window (394 x 700 layer pixels), at pixel ratios
// 1 and 2, beside drawing the same 30 texts at the drawn size (what a still
// preview costs for them). Prints the median and 95th percentile of 100
// rounds in milliseconds, the runs taken in turn within each round, and the
// ratio of the boxes to the drawing.

#include "factories.h"
#include "finders.h"
#include "frame.h"
#include "stage_geometry.h"
#include "text.h"

#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

using namespace ruvo;

namespace {

constexpr int kRounds = 100;
// The width is that of a 9:16 picture 700 high: 700 * 9 / 16 = 393.75, matching the ratio the
// project is created with.
const QSizeF kLayer(393.75, 700);

Project thirtyTexts() {
    Project project = createProject("banco", "9:16");
    MediaAsset video;
    video.id = newId();
    video.kind = "video";
    video.width = 1920;
    video.height = 1080;
    video.durationUs = 10 * kSecond;
    project.media.write().push_back({video.id, video});
    project.tracks[*findMainTrack(project)].write().items.emplace_back(
        Item(createMediaItem(video)));
    MediaItem overlay = createMediaItem(video);
    overlay.transform.scale = 0.4;
    project.tracks[getOrCreateOverlayTrack(project)].write().items.emplace_back(Item(overlay));

    const char* lines[] = {"Hola", "Bienvenidos al canal", "Lo mejor del verano en un minuto",
                           "😀", "Suscríbete y activa la campana para más videos así"};
    // Taken only once the overlay track is in place, as adding a track could move the tracks this
    // reference points into.
    auto& texts = project.tracks[*findTextTrack(project)].write().items;
    for (int i = 0; i < 30; ++i) {
        TextItem text = createTextItem(lines[i % 5], 0, 10 * kSecond);
        // Steps the texts diagonally across the frame: x runs from -0.8 to 0.795 and y from -0.9
        // to 0.84 at i = 29. The cycles of 5 lines, 7 angles (0 to 90 degrees) and 4 scales (0.6
        // to 1.5) differ in length, so no two of the 30 texts are alike.
        text.transform.x = -0.8 + 0.055 * i;
        text.transform.y = -0.9 + 0.06 * i;
        text.transform.rotation = (i % 7) * 15;
        text.transform.scale = 0.6 + (i % 4) * 0.3;
        // Index 3 is the emoji line, so six of the texts are stickers.
        text.style.sticker = i % 5 == 3;
        if (i % 3 == 0) text.style.background = TextBox{"#000000", 0.2, 0.3, {}};
        texts.emplace_back(Item(text));
    }
    return project;
}

struct Figures {
    double median, p95;
};

// Results come back in the order of the runs, which the caller relies on when it indexes them.
// Each round calls every run once, so a passing load on the machine does not fall on one run
// alone.
std::vector<Figures> timeInTurn(const std::vector<std::function<void()>>& runs) {
    std::vector<std::vector<double>> ms(runs.size());
    for (int round = 0; round < kRounds; ++round)
        for (std::size_t r = 0; r < runs.size(); ++r) {
            const auto start = std::chrono::steady_clock::now();
            runs[r]();
            ms[r].push_back(std::chrono::duration<double, std::milli>(
                                std::chrono::steady_clock::now() - start)
                                .count());
        }
    std::vector<Figures> figures;
    for (auto& t : ms) {
        std::sort(t.begin(), t.end());
        // With 100 sorted samples these are t[50], the upper of the two middle ones, and t[95],
        // which has four slower samples above it.
        figures.push_back({t[t.size() / 2], t[t.size() * 95 / 100]});
    }
    return figures;
}

} // namespace

int main(int argc, char** argv) {
    // Has to be set before the application object, which picks its platform plugin when
    // constructed; no display is needed then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const Project project = thirtyTexts();
    QImage tiny(4, 4, QImage::Format_ARGB32_Premultiplied);
    render::Canvas measure(tiny);

    const QSize drawn = stage::drawnSize(kLayer, 1);
    QImage frame(drawn, QImage::Format_ARGB32_Premultiplied);
    render::Canvas canvas(frame);
    // Found once, outside the timed runs, so the drawing figure holds only the fill and the text
    // drawing.
    const render::VisibleSet visible = render::visibleAt(project, kSecond);

    std::size_t boxes = 0;
    const auto figures = timeInTurn({
        [&] { boxes = stage::hitBoxes(project, kSecond, kLayer, 1, measure).size(); },
        [&] { stage::hitBoxes(project, kSecond, kLayer, 2, measure); },
        [&] {
            // Clears the previous round's texts, which would otherwise show through under the new
            // ones.
            frame.fill(Qt::transparent);
            for (const TextItem* text : visible.texts)
                render::drawText(canvas, drawn.width(), drawn.height(), *text, kSecond);
        },
    });
    std::printf("hit boxes of one frame: %zu boxes (a clip, an overlay, 30 texts), %.2f x %.0f layer\n",
                boxes, kLayer.width(), kLayer.height());
    std::printf("  pixel ratio 1:   median %.3f ms  p95 %.3f ms  (target: median under 1 ms)\n",
                figures[0].median, figures[0].p95);
    std::printf("  pixel ratio 2:   median %.3f ms  p95 %.3f ms\n", figures[1].median,
                figures[1].p95);
    std::printf("drawing the 30 texts at %d x %d: median %.3f ms  p95 %.3f ms\n", drawn.width(),
                drawn.height(), figures[2].median, figures[2].p95);
    // Both sides are at pixel ratio 1. Medians of 0.5 ms and 10 ms would print 0.0500 (5.00 %).
    std::printf("boxes / drawing, same run: %.4f (%.2f %%)\n", figures[0].median / figures[2].median,
                100 * figures[0].median / figures[2].median);
    return 0;
}
