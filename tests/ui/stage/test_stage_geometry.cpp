/*
 * Checks the pure geometry under the stage: where the picture lies in the viewer, which box each
 * visible item gets, which box a point picks, and how angles, positions and scales snap or clamp.
 * Boxes are in layer pixels with a centre, a size and a rotation in degrees, on a 270 x 480 layer.
 * Text has no size of its own, so its box comes from a real layout on a small canvas, and the last
 * test compares that box with the pixels the preview's own drawing leaves.
 */
#include "stage_fixture.h"
#include "stage_geometry.h"

#include "text.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ruvo;
using namespace ruvo::stage;

namespace {

constexpr QSizeF kLayer(270, 480);

// A canvas needs an image to stand on, even when it serves just to measure text. Members are built
// in the order of their declaration, so target must stay above canvas.
struct Measure {
    QImage target{4, 4, QImage::Format_ARGB32_Premultiplied};
    render::Canvas canvas{target};
};

// The boxes come back by value and hold no reference to the canvas, which is gone when this
// returns. A ratio of 1 lays text out at the layer's own size.
std::vector<HitBox> boxesAt(const Project& project, double t, double ratio = 1) {
    Measure m;
    return hitBoxes(project, t, kLayer, ratio, m.canvas);
}

void expectBox(const HitBox& box, double cx, double cy, double w, double h, double rot) {
    EXPECT_NEAR(box.cx, cx, 1e-9);
    EXPECT_NEAR(box.cy, cy, 1e-9);
    EXPECT_NEAR(box.w, w, 1e-9);
    EXPECT_NEAR(box.h, h, 1e-9);
    EXPECT_NEAR(box.rot, rot, 1e-9);
}

} // namespace

TEST(LayerRect, FitsTheCanvasInsideTheViewerLessItsInset) {
    struct Case {
        QSizeF viewer;
        double inset;
        int cw, ch;
        std::optional<QRectF> rect;
    };
    const Case cases[] = {
        {{282, 492}, 6, 1080, 1920, QRectF(6, 6, 270, 480)},
        {{600, 492}, 6, 1080, 1920, QRectF(165, 6, 270, 480)},
        {{492, 600}, 6, 1920, 1080, QRectF(6, 6 + (588 - 270) / 2.0, 480, 270)},
        {{412, 412}, 6, 1080, 1080, QRectF(6, 6, 400, 400)},
        {{600, 480}, 0, 1080, 1920, QRectF(165, 0, 270, 480)}, // a viewer that is the surface
        {{12, 400}, 6, 1080, 1920, std::nullopt}, // nothing left inside the inset
        {{0, 0}, 6, 1080, 1920, std::nullopt},    // not measured yet
    };
    // The third case, traced: 492 x 600 less 6 px a side leaves 480 x 588. A 16:9 picture takes
    // the full 480 width and 270 of the height, so (588 - 270) / 2 = 159 is added to the inset
    // above it.
    for (const Case& c : cases)
        EXPECT_EQ(layerRect(c.viewer, c.inset, c.cw, c.ch), c.rect) << c.viewer.width();
}

TEST(HitBoxes, MediaFitInTheFrameAndTextsFollowTheirDrawnLayout) {
    const StageProject s = stageProject();
    const auto boxes = boxesAt(s.project, kSecond);
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].id, s.clip);
    EXPECT_EQ(boxes[1].id, s.overlay);
    EXPECT_EQ(boxes[2].id, s.title);
    // The clip is a 16:9 picture fitted to the width: 270 x 9/16 = 151.875. The overlay is square,
    // so its fit is 270 x 270, and its scale of 0.5 makes that 135.
    expectBox(boxes[0], 135, 240, 270, 151.875, 0);
    expectBox(boxes[1], 175.5, 240, 135, 135, 0);

    Measure m;
    const auto& title = std::get<TextItem>(*findItem(s.project, s.title)->item);
    const render::TextLayout layout = render::layoutText(m.canvas, title, 270, 480);
    // The title's y of 0.45 counts in half heights from the middle: 240 + 0.45 x 240 = 348.
    expectBox(boxes[2], 135, 348, layout.w, layout.h, 0);
    EXPECT_EQ(layout.size, 29); // 270 x 0.06 x 1.78 = 28.8

    // At a pixel ratio of 1.5 the preview draws the title at 405 x 720 with a
    // 43 px font, not 1.5 x 29; the box is that layout brought back to layer
    // pixels.
    const render::TextLayout sharp = render::layoutText(m.canvas, title, 405, 720);
    // The font size is rounded after scaling: 405 x 0.06 x 1.78 = 43.25 becomes 43, while 1.5 x 29
    // would be 43.5.
    EXPECT_EQ(sharp.size, 43);
    expectBox(boxesAt(s.project, kSecond, 1.5)[2], 135, 348, sharp.w / 1.5, sharp.h / 1.5, 0);
    // Guards the check above: if both layouts gave the same width, a box that ignored the ratio
    // would pass unnoticed.
    EXPECT_GT(std::abs(sharp.w / 1.5 - layout.w), 1);
}

TEST(HitBoxes, LeaveOutClipsInATransitionAndMediaWithoutASize) {
    StageProject s = stageProject();
    Project& p = s.project;
    // A second main clip joined to the first by a 1 s dissolve.
    MediaItem next = std::get<MediaItem>(*findItem(p, s.clip)->item);
    // The copy still carries the first clip's id; without a new one the two main clips could not
    // be told apart.
    next.id = newId();
    next.start = 4 * kSecond;
    auto& main = p.tracks[*findMainTrack(p)].write();
    std::get<MediaItem>(main.items[0].write()).transitionOut = TimedLook{"dissolve", kSecond, {}};
    main.items.emplace_back(Item(next));
    // 3.8 s lies inside the dissolve around the cut at 4 s. Both main clips drop out, so the list
    // starts with the overlay and just two boxes remain.
    const auto during = boxesAt(p, 3.8 * kSecond);
    ASSERT_EQ(during.size(), 2u);
    EXPECT_EQ(during[0].id, s.overlay);

    // Takes the width from the overlay's media record. The clip is back at 1 s, well before the
    // dissolve, so the one box missing is the overlay's.
    p.media.write()[1].second.write().width.reset();
    const auto unsized = boxesAt(p, 1 * kSecond);
    ASSERT_EQ(unsized.size(), 2u);
    EXPECT_EQ(unsized[0].id, s.clip);
    EXPECT_EQ(unsized[1].id, s.title);
}

// The tolerance widens the half sides by 10 px in the box's own axes: 80 + 10 = 90 along and 15 +
// 10 = 25 across, so the limits for the level box are x = 190 and y = 125.
TEST(HitTest, RotatedBoxesAndTheTolerance) {
    const HitBox wide{"t", 100, 100, 160, 30, 0};
    HitBox turned = wide;
    turned.rot = 90;
    HitBox slanted = wide;
    slanted.rot = 45;
    struct Case {
        const HitBox* box;
        QPointF at;
        bool hit;
    };
    // About 49.5, the x and y part of 70 px at 45 degrees. As y runs down, a positive angle turns
    // clockwise: the point to the lower right lies on the long side, while the one to the upper
    // right is 70 px across, far past 25.
    const double d = 70 / std::sqrt(2.0); // 70 px along the slanted box's long side
    const Case cases[] = {
        {&wide, {175, 100}, true},
        {&wide, {189.9, 100}, true},  // within 10 px outside the right edge
        {&wide, {190.1, 100}, false},
        {&wide, {100, 124.9}, true},
        {&wide, {100, 125.1}, false},
        {&turned, {175, 100}, false}, // the long side now runs down
        {&turned, {100, 175}, true},
        {&turned, {124.9, 100}, true},
        {&slanted, {100 + d, 100 + d}, true},
        {&slanted, {100 + d, 100 - d}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hits(*c.box, c.at), c.hit) << c.box->rot << " " << c.at.x() << "," << c.at.y();
}

// The selection wins when the point is on it; otherwise the last box in the list that is hit wins,
// as later boxes lie on top. A selected id without a box, like "gone", counts as no selection, and
// a point outside every box yields a null pointer.
TEST(HitTest, TheSelectedItemWinsOverABoxAboveIt) {
    const std::vector<HitBox> boxes = {
        {"main", 135, 240, 270, 152, 0}, {"overlay", 175, 240, 135, 135, 0},
        {"title", 135, 348, 176, 33, 0}};
    struct Case {
        std::optional<std::string> selected;
        QPointF at;
        std::optional<std::string> target;
    };
    const Case cases[] = {
        {std::nullopt, {175, 240}, "overlay"}, // the later box lies on top
        {std::string("main"), {175, 240}, "main"},
        {std::string("title"), {175, 240}, "overlay"}, // the selection is not under it
        {std::nullopt, {135, 330}, "title"},
        {std::nullopt, {5, 5}, std::nullopt},
        {std::string("gone"), {20, 240}, "main"},
    };
    for (const Case& c : cases) {
        const HitBox* target = pickTarget(boxes, c.at, c.selected);
        EXPECT_EQ(target ? std::optional(target->id) : std::nullopt, c.target)
            << c.selected.value_or("-") << " " << c.at.x();
    }
}

// Angles snap to a multiple of 90 when less than 4 degrees away: 93 becomes 90 but 94 stays. Full
// turns are kept, so 363 becomes 360 and not 0.
TEST(Snaps, RotationCentreAndScale) {
    const std::pair<double, double> rotations[] = {
        {88, 90}, {93, 90}, {86, 86}, {94, 94}, {-3, 0}, {3.9, 0}, {80, 80}, {178, 180},
        {-268, -270}, {363, 360}, {45, 45}};
    for (const auto& [r, snapped] : rotations)
        EXPECT_DOUBLE_EQ(snapRotation(r), snapped) << r;

    const std::tuple<double, double, bool> centres[] = {
        {0.029, 0, true}, {-0.029, 0, true}, {0.03, 0.03, false}, {-0.5, -0.5, false}};
    for (const auto& [v, snapped, guide] : centres) {
        // Starts as the opposite of the expected value, so the check also fails when snapCentre
        // leaves the flag unwritten in either case.
        bool shown = !guide;
        EXPECT_DOUBLE_EQ(snapCentre(v, &shown), snapped) << v;
        EXPECT_EQ(shown, guide) << v;
    }

    EXPECT_DOUBLE_EQ(clampScale(0.01), 0.08);
    EXPECT_DOUBLE_EQ(clampScale(7), 6);
    EXPECT_DOUBLE_EQ(clampScale(1.5), 1.5);
}

TEST(CornerHandle, SitsOnTheRotatedLowerRightCorner) {
    // The corner starts 80 right and 15 below the centre. A quarter turn takes (80, 15) to (-15,
    // 80), hence (85, 180); a half turn negates both, hence (20, 85).
    const std::pair<double, QPointF> cases[] = {
        {0, {180, 115}}, {90, {85, 180}}, {180, {20, 85}}};
    for (const auto& [rot, corner] : cases) {
        const QPointF at = cornerOf({"t", 100, 100, 160, 30, rot});
        EXPECT_NEAR(at.x(), corner.x(), 1e-9) << rot;
        EXPECT_NEAR(at.y(), corner.y(), 1e-9) << rot;
    }
}

TEST(HitBoxes, ATextBoxHugsTheLettersAsThePreviewDrawsThem) {
    struct Case {
        double ratio, rotation;
    };
    const Case cases[] = {{1, 0}, {1.5, 30}, {2, -90}, {1.25, 185}};
    for (const Case& c : cases) {
        StageProject s = stageProject();
        auto& text = std::get<TextItem>(
            s.project.tracks[*findTextTrack(s.project)].write().items[0].write());
        text.style.stroke.reset(); // the outline reaches past the box on purpose
        text.transform.rotation = c.rotation;
        text.transform.y = 0;
        // The title is the last of the three boxes, above clip and overlay.
        const HitBox box = boxesAt(s.project, kSecond, c.ratio)[2];

        // The frame as the preview draws it at that pixel ratio.
        const QSize drawn = drawnSize(kLayer, c.ratio);
        // Same size as the preview's frame, because font rounding depends on it; a frame at layer
        // size would hold other letters than the ones measured.
        QImage frame(drawn, QImage::Format_ARGB32_Premultiplied);
        frame.fill(Qt::transparent);
        {
            // The block ends the canvas before the pixels are read below.
            render::Canvas canvas(frame);
            render::drawText(canvas, drawn.width(), drawn.height(), text, kSecond);
        }
        // The farthest inked pixel from the centre along and across the box.
        double along = 0, across = 0;
        // The negative angle turns each pixel's offset back into the box's own axes, so along and
        // across compare directly with half its width and height.
        const double theta = -c.rotation * M_PI / 180;
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x) {
                // Leaves out pixels under half opacity, so the faint rim of smoothed letters does
                // not count as ink.
                if (qAlpha(frame.pixel(x, y)) < 128) continue;
                // Takes the middle of the pixel and scales it from frame to layer pixels, the unit
                // of the box.
                const double dx = (x + 0.5) * kLayer.width() / drawn.width() - box.cx;
                const double dy = (y + 0.5) * kLayer.height() / drawn.height() - box.cy;
                along = std::max(along, std::abs(dx * std::cos(theta) - dy * std::sin(theta)));
                across = std::max(across, std::abs(dx * std::sin(theta) + dy * std::cos(theta)));
            }
        const double margin = 29 * 0.1; // the box's own margin beside the letters
        EXPECT_LE(along, box.w / 2) << c.ratio;
        // The lower bound keeps the box from being merely large enough: the ink must come within
        // the 2.9 px margin plus 1.5 px of slack.
        EXPECT_GE(along, box.w / 2 - margin - 1.5) << c.ratio;
        EXPECT_LE(across, box.h / 2) << c.ratio;
        // Looser than along, since letters need not fill the height of their line; ink reaching
        // half of the half height is enough.
        EXPECT_GE(across, box.h / 2 * 0.5) << c.ratio;
    }
}
