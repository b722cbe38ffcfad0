/*
 * Feeds out-of-range, infinite and NaN values through withinLimits and blurAmountWithinLimits and
 * checks what comes back, first value by value, then through a whole drawn frame. The drawing test
 * builds two projects with the same helper, one holding extreme values and one holding the bounds
 * themselves, and requires equal pixels, so a value that reaches the drawing unlimited shows up as
 * a difference. Finite values already in range must come back unchanged.
 */
#include "frame.h"
#include "look_limits.h"

#include "render_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace ruvo::render {

using namespace testing;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Sets a shadow and a background because the cases below write through those optionals; the stroke
// they also write through has to come from createTextItem.
TextItem shadowedText() {
    TextItem item = createTextItem("Hola", 0);
    item.style.shadow = TextShadow{"rgba(0,0,0,0.85)", 0.25, 0.04, 0.06, {}};
    item.style.background = TextBox{"#FFFFFF", 0.25, 0.35, {}};
    return item;
}

// Draws a project of one picture clip with a blurred background and the text.
QImage drawn(const MediaItem& clip, const TextItem& text, std::optional<double> blurAmount) {
    Project project = createProject("p");
    project.canvas.background.kind = "blur";
    project.canvas.background.amount = blurAmount;
    // The clip goes on the track that createProject supplies, so a new project must have at least
    // one; the text gets a track of its own after it.
    project.tracks[0].write().items.push_back(Item(clip));
    Track texts = createTrack("text");
    texts.items.push_back(Item(text));
    project.tracks.push_back(Shared<Track>(texts));
    QImage image = blankFrame(108, 192);
    Canvas canvas(image);
    const FrameSource picture = halves(64, 36, Qt::red, Qt::blue);
    drawFrame(canvas, 108, 192, project, 0,
              [&](const MediaItem&) -> std::optional<FrameSource> { return picture; });
    return image;
}

} // namespace

TEST(LookLimits, TextValuesTakeTheRangeThePanelsGive) {
    struct Case {
        const char* what;
        std::function<void(TextItem&)> set;
        std::function<double(const TextItem&)> get;
        double expected;
    };
    const auto size = [](const TextItem& i) { return i.style.size; };
    const auto blur = [](const TextItem& i) { return i.style.shadow->blur; };
    const auto padding = [](const TextItem& i) { return i.style.background->padding; };
    const auto scale = [](const TextItem& i) { return i.transform.scale; };
    const auto x = [](const TextItem& i) { return i.transform.x; };
    // Finite values go to the nearer bound: size 1000 becomes 0.13 and -1 becomes 0.03. NaN has no
    // nearer bound, so it takes a set value, 0.06 for size and 1 for opacity. An x of -1.5 stays,
    // as the range reaches well past the frame edge, to 16. Rotation 540 is compared without its
    // sign, since 180 and -180 are the same angle.
    const Case cases[] = {
        {"size 1000", [](TextItem& i) { i.style.size = 1000; }, size, 0.13},
        {"size -1", [](TextItem& i) { i.style.size = -1; }, size, 0.03},
        {"size NaN", [](TextItem& i) { i.style.size = kNaN; }, size, 0.06},
        {"size in range", [](TextItem& i) { i.style.size = 0.09; }, size, 0.09},
        {"shadow blur 1000", [](TextItem& i) { i.style.shadow->blur = 1000; }, blur, 1},
        {"shadow blur in range", [](TextItem& i) { i.style.shadow->blur = 0.25; }, blur, 0.25},
        {"shadow x -1e9", [](TextItem& i) { i.style.shadow->x = -1e9; },
         [](const TextItem& i) { return i.style.shadow->x; }, -1},
        {"stroke 1e6", [](TextItem& i) { i.style.stroke->width = 1e6; },
         [](const TextItem& i) { return i.style.stroke->width; }, 1},
        {"padding 1e9", [](TextItem& i) { i.style.background->padding = 1e9; }, padding, 1},
        {"padding in range", [](TextItem& i) { i.style.background->padding = 0.4; }, padding, 0.4},
        {"radius -5", [](TextItem& i) { i.style.background->radius = -5; },
         [](const TextItem& i) { return i.style.background->radius; }, 0},
        {"scale infinite", [](TextItem& i) { i.transform.scale = kInf; }, scale, 6},
        {"scale 0", [](TextItem& i) { i.transform.scale = 0; }, scale, 0.08},
        {"x 1e300", [](TextItem& i) { i.transform.x = 1e300; }, x, 16},
        {"x beyond the edge", [](TextItem& i) { i.transform.x = -1.5; }, x, -1.5},
        {"rotation 540", [](TextItem& i) { i.transform.rotation = 540; },
         [](const TextItem& i) { return std::abs(i.transform.rotation); }, 180},
        {"opacity NaN", [](TextItem& i) { i.transform.opacity = kNaN; },
         [](const TextItem& i) { return i.transform.opacity; }, 1},
    };
    for (const Case& c : cases) {
        // A fresh item for each case keeps one case's extreme value out of the next.
        TextItem item = shadowedText();
        c.set(item);
        EXPECT_DOUBLE_EQ(c.get(withinLimits(item)), c.expected) << c.what;
    }
}

TEST(LookLimits, MediaValuesTakeTheRangeThePanelsGive) {
    MediaItem item = clipItem(0, kSecond);
    item.transform.scale = 1e300;
    item.transform.y = -kInf;
    item.transform.rotation = kNaN;
    item.filter = Filter{"vivid", -1e9, {}};
    // The fields are brightness, contrast, saturation, temperature, tint and vignette, in that
    // order. An unset tint must stay unset instead of becoming 0, and vignette's range starts at
    // 0, so -1 becomes 0 where contrast may go down to -1.
    item.adjust = Adjust{1e9, -1e9, 0.5, kNaN, std::nullopt, -1, {}};
    const MediaItem out = withinLimits(item);
    EXPECT_EQ(out.transform.scale, 6);
    EXPECT_EQ(out.transform.y, -16);
    EXPECT_EQ(out.transform.rotation, 0);
    EXPECT_EQ(out.filter->intensity, 0);
    EXPECT_EQ(out.adjust->brightness, 1);
    EXPECT_EQ(out.adjust->contrast, -1);
    EXPECT_EQ(out.adjust->saturation, 0.5);
    EXPECT_EQ(out.adjust->temperature, 0);
    EXPECT_EQ(out.adjust->tint, std::nullopt);
    EXPECT_EQ(out.adjust->vignette, 0);
    // The second argument is what NaN falls back to; a finite amount is limited without it, so 1e9
    // gives 1.4.
    EXPECT_EQ(blurAmountWithinLimits(1e9, 0.8), 1.4);
    EXPECT_EQ(blurAmountWithinLimits(kNaN, 0.8), 0.8);
    EXPECT_EQ(blurAmountWithinLimits(0.4, 0.8), 0.4);
}

// The extremes a crafted file can hold draw as the largest values the
// editor gives, without huge images or overflow (this also runs under the
// sanitizer build).
TEST(LookLimits, ExtremeValuesDrawAsTheLargestTheEditorGives) {
    TextItem extreme = shadowedText();
    extreme.style.size = 1000;
    extreme.style.shadow->blur = 1000;
    extreme.style.shadow->y = 1e9;
    extreme.style.background->padding = 1e9;
    extreme.transform.scale = 1e300;
    // Repeats each field changed above at its upper bound. A field changed in one item and not in
    // the other would fail the comparison for a reason that has nothing to do with limits.
    TextItem largest = shadowedText();
    largest.style.size = 0.13;
    largest.style.shadow->blur = 1;
    largest.style.shadow->y = 1;
    largest.style.background->padding = 1;
    largest.transform.scale = 6;
    MediaItem wild = clipItem(0, kSecond);
    wild.transform.scale = 1e300;
    wild.transform.x = 1e300;
    wild.adjust = Adjust{1e9, 1e9, 1e9, 1e9, 1e9, 1e9, {}};
    MediaItem tame = clipItem(0, kSecond);
    tame.transform.scale = 6;
    tame.transform.x = 16;
    tame.adjust = Adjust{1, 1, 1, 1, 1, 1, {}};
    // The ids are made equal so that the two clips differ in nothing but the limited values.
    tame.id = wild.id;
    EXPECT_EQ(largestDifference(drawn(wild, extreme, 1e9), drawn(tame, largest, 1.4)), 0);
    // NaN and infinity in opacity, rotation, stroke width, position and blur have to pass through
    // the whole draw, and a frame must come back.
    MediaItem blank = clipItem(0, kSecond);
    blank.transform.opacity = kNaN;
    blank.transform.rotation = kInf;
    TextItem text = createTextItem("Hola", 0);
    text.style.stroke->width = kNaN;
    text.transform.y = kNaN;
    EXPECT_FALSE(drawn(blank, text, kNaN).isNull());
}

} // namespace ruvo::render
