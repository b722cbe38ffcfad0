/*
 * Draws single clips through drawClip onto opaque black frames and checks chosen pixels, so that
 * each expected colour can be worked out by hand. The draw helper makes a new frame for every call
 * and returns it, so tests share no state beyond three colour constants. Each test builds a clip,
 * changes one property of it (flip, opacity, an effect, an animation) or passes a transition, and
 * reads the result. With a white source on black, the red channel is directly the opacity of the
 * clip at that pixel. Sample points lie a few pixels away from edges, or the checks carry a
 * tolerance, where sampling may blend two colours.
 */
#include "clip.h"

#include "render_fixture.h"

#include <gtest/gtest.h>

namespace ruvo::render {

using namespace testing;

namespace {

const QColor kRed(255, 0, 0), kBlue(0, 0, 255), kBlack(0, 0, 0);

// The entry borrows the clip's address, so the clip has to outlive the call. Without a transition
// argument the clip is drawn as if it stood alone, with its own entry and exit animations in
// force.
QImage draw(const MediaItem& clip, const FrameSource& source, Micros t, int W = 64, int H = 64,
            std::optional<ActiveTransition> trans = std::nullopt) {
    QImage image = blankFrame(W, H, Qt::black);
    Canvas canvas(image);
    drawClip(canvas, W, H, MediaEntry{&clip, 0, std::move(trans)}, source, t);
    return image;
}

} // namespace

TEST(ClipDrawing, FitSizeContainsThenScales) {
    // The contain factor is the smaller of 1080/1920 and 1920/1080, so 0.5625, and 1920 x 1080
    // becomes 1080 x 607.5. The half pixel is kept, not rounded.
    EXPECT_EQ(fitSize(1080, 1920, 1920, 1080, 1), QSizeF(1080, 607.5));
    EXPECT_EQ(fitSize(1080, 1920, 1080, 1920, 0.5), QSizeF(540, 960));
    // Contain gives 25 x 100 (factor 0.5) and the scale of 2 comes afterwards, so the result may
    // be larger than the frame.
    EXPECT_EQ(fitSize(100, 100, 50, 200, 2), QSizeF(50, 200));
}

TEST(ClipDrawing, PlacementAndMirror) {
    MediaItem clip = clipItem(0, kSecond);
    // The source has the size of the frame, so it is drawn 1:1 and the colours meet at x = 32,
    // well away from the sampled columns 10 and 54.
    const FrameSource source = halves(64, 64, kRed, kBlue);
    QImage plain = draw(clip, source, 0);
    EXPECT_TRUE(near(plain.pixelColor(10, 32), kRed));
    EXPECT_TRUE(near(plain.pixelColor(54, 32), kBlue));

    clip.flip = true;
    QImage mirrored = draw(clip, source, 0);
    EXPECT_TRUE(near(mirrored.pixelColor(10, 32), kBlue));
    EXPECT_TRUE(near(mirrored.pixelColor(54, 32), kRed));

    clip.flip = false;
    clip.transform.x = 1; // centre on the right edge: the left half shows there
    QImage moved = draw(clip, source, 0);
    // The picture now spans x = 32 to 96: column 10 lies outside it, while 40 and 63 both fall in
    // its red half, which ends at 64.
    EXPECT_TRUE(near(moved.pixelColor(10, 32), kBlack));
    EXPECT_TRUE(near(moved.pixelColor(40, 32), kRed));
    EXPECT_TRUE(near(moved.pixelColor(63, 32), kRed));
}

// The moments are chosen so that a wrongly applied animation shows clearly: at t = 0 the entry
// fade has only begun, and one microsecond before the end the exit fade is almost complete. Full
// white there means that the animation was skipped.
TEST(ClipDrawing, EntryFadeAndTransitionRolesIgnoreOwnAnimations) {
    MediaItem clip = clipItem(0, 4 * kSecond);
    clip.animIn = TimedLook{"fade", kSecond, {}};
    const FrameSource white = solid(8, 8, Qt::white);
    // Half way through the one-second fade the eased opacity is 1 - 0.5^3 = 0.875, about 223 of
    // 255.
    EXPECT_NEAR(draw(clip, white, 500000).pixelColor(32, 32).red(), 0.875 * 255, 1.5);
    // As the incoming side of a transition the entry animation is skipped.
    EXPECT_EQ(
        draw(clip, white, 0, 64, 64, ActiveTransition{"wipe", 0.99, "in"}).pixelColor(2, 32).red(),
        255);
    clip.animIn.reset();
    clip.animOut = TimedLook{"fade", kSecond, {}};
    EXPECT_EQ(draw(clip, white, 4 * kSecond - 1, 64, 64, ActiveTransition{"dissolve", 0.5, "out"})
                  .pixelColor(32, 32)
                  .red(),
              255);
    // Without a transition the same exit animation does apply, so the 255 above is due to the role
    // and not to a fade that never works.
    EXPECT_LT(draw(clip, white, 4 * kSecond - 500000).pixelColor(32, 32).red(), 255);
}

TEST(ClipDrawing, NearlyTransparentClipDrawsNothing) {
    MediaItem clip = clipItem(0, kSecond);
    // At this opacity white alone would add 0.0005 * 255, about 0.13 of a level, which rounds
    // away. The effects and the vignette are added because they are further layers that must leave
    // the frame untouched too, hence the comparison of the whole image.
    clip.transform.opacity = 0.0005;
    clip.effects = {{"flash", {}, {}}, {"vhs", {}, {}}};
    clip.adjust = Adjust{};
    clip.adjust->vignette = 1;
    const QImage image = draw(clip, solid(8, 8, Qt::white), 0);
    EXPECT_EQ(image, blankFrame(64, 64, Qt::black));
}

TEST(ClipDrawing, WipeAndCircleRevealTheIncomingClip) {
    const MediaItem clip = clipItem(0, kSecond);
    const FrameSource white = solid(8, 8, Qt::white);
    // Half way, easeOutCubic(0.5) = 0.875 of the width is revealed.
    const QImage wipe = draw(clip, white, 0, 64, 64, ActiveTransition{"wipe", 0.5, "in"});
    // The revealed edge is at 0.875 * 64 = 56, so the two samples stand two pixels to either side
    // of it.
    EXPECT_EQ(wipe.pixelColor(54, 32).red(), 255);
    EXPECT_EQ(wipe.pixelColor(58, 32).red(), 0);
    const QImage early = draw(clip, white, 0, 64, 64, ActiveTransition{"circle", 0.1, "in"});
    // The full radius is half the diagonal, about 45.3, so that the finished circle reaches the
    // corners. At k = 0.1 the eased share is 1 - 0.729 = 0.271.
    const double radius = std::hypot(64, 64) / 2 * (1 - std::pow(0.9, 3)); // about 12.3
    EXPECT_EQ(early.pixelColor(32, 32).red(), 255);
    EXPECT_EQ(early.pixelColor(32 + static_cast<int>(radius) + 2, 32).red(), 0);
    EXPECT_EQ(early.pixelColor(32 + static_cast<int>(radius) - 2, 32).red(), 255);
}

TEST(ClipDrawing, TransitionSides) {
    const MediaItem clip = clipItem(0, kSecond);
    const FrameSource white = solid(8, 8, Qt::white);
    struct Case {
        ActiveTransition trans;
        int centre; // red at the frame's centre
    };
    // Each value is the opacity times 255: 0.25 gives 64 and 0.75 gives 191. An outgoing dissolve
    // stays opaque, as the incoming clip is laid over it. For black and white a side is wholly
    // there or wholly absent, with the change at k = 0.5. At k = 0.875 the last quarter is half
    // over, which gives 128.
    const Case cases[] = {
        {{"dissolve", 0.25, "in"}, 64},
        {{"dissolve", 0.25, "out"}, 255},
        {{"black", 0.4, "out"}, 255},
        {{"black", 0.6, "out"}, 0},
        {{"white", 0.4, "in"}, 0},
        {{"white", 0.5, "in"}, 255},
        {{"blur", 0.25, "in"}, 64},
        {{"spin", 0.25, "out"}, 191},
        {{"zoom", 0.5, "in"}, 128},
        {{"slideLeft", 0.5, "out"}, 0},
        // Zoom and blur fade their outgoing side out over the last quarter.
        {{"zoom", 0.75, "out"}, 255},
        {{"zoom", 0.875, "out"}, 128},
        {{"blur", 0.75, "out"}, 255},
        {{"blur", 0.875, "out"}, 128},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(draw(clip, white, 0, 64, 64, c.trans).pixelColor(32, 32).red(), c.centre, 2)
            << c.trans.id << " " << c.trans.role << " " << c.trans.k;
}

TEST(ClipDrawing, BlurTransitionIsUnblurredAtItsEnds) {
    // A hard edge keeps its step where the blur is off.
    const MediaItem clip = clipItem(0, kSecond);
    // The source fills the frame and its colours meet at x = 54, so samples at 52 and 56 would mix
    // under even a slight blur. At k = 0.999 the radius is only about 0.05 * 108 * 0.001 = 0.005
    // px.
    const FrameSource source = halves(108, 192, kRed, kBlue);
    for (const auto& trans :
         {ActiveTransition{"blur", 0, "out"}, ActiveTransition{"blur", 0.999, "in"}}) {
        const QImage image = draw(clip, source, 0, 108, 192, trans);
        EXPECT_TRUE(near(image.pixelColor(52, 96), kRed, 3)) << trans.role;
        EXPECT_TRUE(near(image.pixelColor(56, 96), kBlue, 3)) << trans.role;
    }
    // At k = 0.25 the incoming side is blurred by 0.05 * 1080 * 0.75 = 40.5 px.
    const QImage blurred =
        draw(clip, solid(8, 8, Qt::white), 0, 1080, 1920, ActiveTransition{"blur", 0.25, "in"});
    // The white square covers y = 420 to 1500. Its centre is 540 px from each edge, far beyond the
    // blur, so only the opacity of 0.25 counts. On the edge itself half of that is left, about 32,
    // and 40 px further out some light must still arrive.
    EXPECT_NEAR(blurred.pixelColor(540, 960).red(), 64, 2);
    EXPECT_NEAR(blurred.pixelColor(540, 1500).red(), 0.25 * 255 * 0.5,
                6); // the picture's lower edge
    EXPECT_GT(blurred.pixelColor(540, 1540).red(), 3);
}

TEST(ClipDrawing, FlashStrengthOverOneSecond) {
    MediaItem clip = clipItem(0, 2 * kSecond);
    clip.effects = {{"flash", {}, {}}};
    const FrameSource black = solid(8, 8, Qt::black);
    // The source is black, so any red comes from the flash. The values fit a strength falling from
    // 0.75 to 0 within 300000 µs and starting again each second; the clip lasts two seconds so
    // that the restart lies inside it.
    EXPECT_NEAR(draw(clip, black, 150000).pixelColor(32, 32).red(), 0.375 * 255, 1.5);
    EXPECT_EQ(draw(clip, black, 300000).pixelColor(32, 32).red(), 0);
    EXPECT_EQ(draw(clip, black, 900000).pixelColor(32, 32).red(), 0);
    EXPECT_NEAR(draw(clip, black, 1000000).pixelColor(32, 32).red(), 0.75 * 255, 1.5);
}

TEST(ClipDrawing, PixelTilesFollowTheLongerSide) {
    MediaItem clip = clipItem(0, kSecond);
    clip.effects = {{"pixel", {}, {}}};
    // Gradients across and down: 48 x 27 flat tiles.
    QImage ramps = blankFrame(1920, 1080, Qt::black);
    // Both ramps run over the full 0 to 255, about 5 levels per tile across and 9 down, so
    // neighbouring tiles differ and every tile border can be counted as a colour change.
    for (int y = 0; y < 1080; ++y)
        for (int x = 0; x < 1920; ++x)
            ramps.setPixelColor(x, y, QColor(x * 255 / 1919, y * 255 / 1079, 0));
    const QImage image = draw(clip, {ramps, nullptr}, 0, 1080, 1920);
    // The picture is 607.5 high in the 1920 high frame and starts at 656.25. The row scan below
    // stays within it, so that the step to the background is not counted.
    const int top = static_cast<int>((1920 - 607.5) / 2);
    int changes = 0;
    for (int x = 1; x < 1080; ++x)
        changes += image.pixelColor(x, top + 100) != image.pixelColor(x - 1, top + 100);
    // 48 tiles in a row have 47 borders between them; likewise 27 rows have 26.
    EXPECT_EQ(changes, 47);
    int rows = 0;
    for (int y = top + 1; y < top + 607; ++y)
        rows += image.pixelColor(300, y) != image.pixelColor(300, y - 1);
    EXPECT_EQ(rows, 26);
    // A thin clip still gets 4 tiles on its short side: 480 x 20 has 48 x 4.
    const QImage thin = draw(clip, {ramps.scaled(480, 20), nullptr}, 0, 480, 480);
    int thinRows = 0;
    for (int y = 231; y < 250; ++y)
        thinRows += thin.pixelColor(100, y) != thin.pixelColor(100, y - 1);
    EXPECT_EQ(thinRows, 3);
}

TEST(ClipDrawing, PixelTilesAreTheMeansOfWhatTheyCover) {
    MediaItem clip = clipItem(0, kSecond);
    clip.effects = {{"pixel", {}, {}}};
    // Grain that moves three pixels a frame, as a panning camera sees it,
    // with fine white strokes on black (a caption burnt in) in its top half.
    const auto picture = [](int shift) {
        QImage image = blankFrame(1920, 1080, Qt::black);
        for (int y = 0; y < 1080; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < 1920; ++x) {
                // Unsigned arithmetic wraps by definition, which makes this a repeatable hash. As
                // x and shift enter only as their sum, a shift of 3 moves the same grain sideways
                // and does not make new grain.
                const unsigned n = static_cast<unsigned>(x + shift) * 2654435761u ^
                                   static_cast<unsigned>(y) * 40503u;
                const int v = y < 540 ? ((x + y) % 2) * 255 : static_cast<int>(n >> 24);
                line[x] = qRgb(v, v, v);
            }
        }
        return image;
    };
    const QImage first = draw(clip, {picture(0), nullptr}, 0, 1920, 1080);
    const QImage next = draw(clip, {picture(3), nullptr}, 0, 1920, 1080);
    double change = 0;
    int tiles = 0;
    // A tile is 1920 / 48 = 40 pixels wide, so the loops visit tile centres. The row centred on y
    // = 540 covers both stroke and grain, and the check below leaves it out.
    for (int y = 20; y < 1080; y += 40)
        for (int x = 20; x < 1920; x += 40) {
            if (y < 540) {
                EXPECT_NEAR(first.pixelColor(x, y).red(), 128, 1) << x << "," << y;
            }
            // A shift of 3 replaces only 3 of a tile's 40 columns, so true means hardly move
            // between the two frames.
            change += std::abs(first.pixelColor(x, y).red() - next.pixelColor(x, y).red());
            ++tiles;
        }
    // (sampling a few pixels a tile instead: about 26 levels)
    EXPECT_LT(change / tiles, 2.0);
}

TEST(ClipDrawing, VhsScanLinesAreSixPixelsEveryTwelve) {
    MediaItem clip = clipItem(0, kSecond);
    clip.effects = {{"vhs", {}, {}}};
    const QImage image = draw(clip, solid(10, 10, Qt::white), 0, 1080, 1080);
    // Away from the displaced slices: compare a column's rows.
    const int x = 540;
    const int dark = image.pixelColor(x, 0).red(), light = image.pixelColor(x, 6).red();
    EXPECT_LT(dark, light);
    // Rows 0 to 5 of every 12 are dark and 6 to 11 light. Row 1068 is 89 * 12, which shows that
    // the period does not drift down the frame.
    for (int y : {1, 5, 12, 17, 1068})
        EXPECT_EQ(image.pixelColor(x, y).red(), dark) << y;
    for (int y : {6, 11, 18, 23})
        EXPECT_EQ(image.pixelColor(x, y).red(), light) << y;
}

TEST(ClipDrawing, TurnedSourceDrawsAsItsUprightPicture) {
    // A picture that shows every way it is turned or mirrored.
    QImage upright = blankFrame(40, 24);
    for (int y = 0; y < upright.height(); ++y)
        for (int x = 0; x < upright.width(); ++x)
            upright.setPixelColor(x, y, QColor(x * 6, y * 10, x < 8 && y < 8 ? 255 : 60));
    struct Case {
        const char* name;
        double rotation;
        double scale;
        bool flip;
        const char* effect;
    };
    const Case cases[] = {{"plain", 0, 1, false, nullptr},
                          {"posed", 30, 0.7, true, nullptr},
                          {"pixel", 0, 1, false, "pixel"},
                          {"vhs", 0, 1, false, "vhs"}};
    for (const int turn : {90, 180, 270}) {
        // The pixels are turned back by the angle that the source then declares, so drawing has to
        // undo it. At 90 and 270 degrees the stored image is 24 x 40, and the fit must use the
        // upright 40 x 24.
        const FrameSource stored{upright.transformed(QTransform().rotate(-turn)), nullptr, turn};
        for (const Case& c : cases) {
            MediaItem clip = clipItem(0, kSecond);
            clip.transform.rotation = c.rotation;
            clip.transform.scale = c.scale;
            clip.flip = c.flip;
            if (c.effect) clip.effects = {{c.effect, {}, {}}};
            EXPECT_LE(largestDifference(draw(clip, stored, 0, 96, 64),
                                        draw(clip, {upright, nullptr}, 0, 96, 64)),
                      3) // sampling rounds a little differently through a turn
                << turn << " " << c.name;
        }
    }
}

} // namespace ruvo::render
