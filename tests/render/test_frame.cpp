#include "frame.h"
#include "looks.h"

#include "render_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>

namespace ruvo::render {

using namespace testing;

namespace {

// A project whose main track holds clips of the given lengths end to end, the
// first with a transition out.
Project mainTrackProject(std::vector<Micros> lengths, std::optional<TimedLook> transition) {
    Project project = createProject("p");
    Micros at = 0;
    for (Micros length : lengths) {
        MediaItem item = clipItem(at, length);
        at += length;
        project.tracks[0].write().items.push_back(Item(item));
    }
    if (transition)
        std::get<MediaItem>(project.tracks[0].write().items[0].write()).transitionOut = transition;
    return project;
}

const MediaItem& mainClip(const Project& project, std::size_t i) {
    return std::get<MediaItem>(*project.tracks[0]->items[i]);
}

struct Frame {
    QImage image;
    std::map<std::string, int> asked;
};

Frame render(const Project& project, Micros t, int W, int H,
             const std::map<std::string, FrameSource>& pictures) {
    Frame frame{blankFrame(W, H), {}};
    Canvas canvas(frame.image);
    drawFrame(canvas, W, H, project, t, [&](const MediaItem& clip) -> std::optional<FrameSource> {
        ++frame.asked[clip.id];
        const auto it = pictures.find(clip.id);
        if (it == pictures.end()) return std::nullopt;
        return it->second;
    });
    return frame;
}

} // namespace

TEST(VisibleAt, TransitionWindowAndProgress) {
    const Project project =
        mainTrackProject({4 * kSecond, 4 * kSecond}, TimedLook{"dissolve", kSecond, {}});
    struct Case {
        Micros t;
        std::size_t count;
        double k; // -1 when no transition
    };
    const Case cases[] = {
        {3.4 * kSecond, 1, -1},  {3.5 * kSecond, 2, 0},  {4.0 * kSecond, 2, 0.5},
        {4.4 * kSecond, 2, 0.9}, {4.5 * kSecond, 1, -1},
    };
    for (const auto& c : cases) {
        const VisibleSet set = visibleAt(project, c.t);
        ASSERT_EQ(set.media.size(), c.count) << c.t;
        if (c.k < 0) {
            EXPECT_FALSE(set.media[0].trans);
            continue;
        }
        EXPECT_EQ(set.media[0].trans->role, "out");
        EXPECT_EQ(set.media[1].trans->role, "in");
        EXPECT_NEAR(set.media[0].trans->k, c.k, 1e-12);
        EXPECT_EQ(set.media[0].clip, &mainClip(project, 0));
    }
    // Past the junction the outgoing clip holds its frame 1 µs before its end;
    // before it the incoming clip holds its first frame.
    EXPECT_EQ(visibleAt(project, 4.2 * kSecond).media[0].srcT, 4 * kSecond - 1);
    EXPECT_EQ(visibleAt(project, 3.8 * kSecond).media[1].srcT, 0);
    EXPECT_EQ(visibleAt(project, 4.5 * kSecond).media[0].clip, &mainClip(project, 1));
}

TEST(VisibleAt, OverlapIsTheShortestOfThree) {
    const Project project =
        mainTrackProject({0.8 * kSecond, 4 * kSecond}, TimedLook{"wipe", 2 * kSecond, {}});
    EXPECT_EQ(transitionOverlap(mainClip(project, 0), mainClip(project, 1)), 0.8 * kSecond);
    EXPECT_EQ(transitionOverlap(mainClip(project, 1), mainClip(project, 0)), 0);
    EXPECT_EQ(visibleAt(project, 0.4 * kSecond).media.size(), 2u);
    EXPECT_EQ(visibleAt(project, 1.2 * kSecond).media.size(), 1u);
}

TEST(VisibleAt, TracksAndEdges) {
    Project project = mainTrackProject({2 * kSecond}, std::nullopt);
    Track overlay = createTrack("overlay");
    overlay.items.push_back(Item(clipItem(kSecond, kSecond)));
    project.tracks.push_back(overlay);
    project.tracks[1].write().items.push_back(Item(createTextItem("hola", 0, kSecond)));

    EXPECT_EQ(visibleAt(project, 0).media.size(), 1u);
    EXPECT_EQ(visibleAt(project, 0).texts.size(), 1u);
    // Ending at t hides, starting at t shows.
    const VisibleSet atOne = visibleAt(project, kSecond);
    EXPECT_EQ(atOne.media.size(), 2u);
    EXPECT_TRUE(atOne.texts.empty());
    EXPECT_TRUE(visibleAt(project, 2 * kSecond).media.empty());

    project.tracks[0].write().hidden = true;
    const VisibleSet hidden = visibleAt(project, 1.5 * kSecond);
    ASSERT_EQ(hidden.media.size(), 1u);
    EXPECT_EQ(hidden.media[0].clip->id, std::get<MediaItem>(*project.tracks[2]->items[0]).id);
}

TEST(DrawFrame, WhiteFlashAtTheJunctionAndSourcesAskedOnce) {
    const Project project =
        mainTrackProject({2 * kSecond, 2 * kSecond}, TimedLook{"white", kSecond, {}});
    const std::map<std::string, FrameSource> pictures = {
        {mainClip(project, 0).id, solid(8, 8, QColor(255, 0, 0))},
        {mainClip(project, 1).id, solid(8, 8, QColor(0, 0, 255))}};
    const Frame junction = render(project, 2 * kSecond, 32, 32, pictures);
    EXPECT_TRUE(near(junction.image.pixelColor(16, 16), Qt::white));
    for (const auto& [id, count] : junction.asked)
        EXPECT_EQ(count, 1) << id;
    // A quarter into the overlap: outgoing clip under a flash of strength 0.5.
    const Frame quarter = render(project, 1.75 * kSecond, 32, 32, pictures);
    EXPECT_TRUE(near(quarter.image.pixelColor(16, 16), QColor(255, 128, 128), 2));
    // Even with no pictures the flash is painted.
    EXPECT_TRUE(near(render(project, 2 * kSecond, 8, 8, {}).image.pixelColor(4, 4), Qt::white));
}

TEST(DrawFrame, BackgroundsAndMissingPictures) {
    Project project = mainTrackProject({2 * kSecond}, std::nullopt);
    project.canvas.background = Background{"color", "#00ff00", std::nullopt, {}};
    const MediaItem& clip = mainClip(project, 0);
    // A square picture in a tall frame leaves the background above and below.
    const Frame frame = render(project, 0, 20, 40, {{clip.id, solid(4, 4, Qt::white)}});
    EXPECT_TRUE(near(frame.image.pixelColor(10, 2), QColor(0, 255, 0)));
    EXPECT_TRUE(near(frame.image.pixelColor(10, 20), Qt::white));
    EXPECT_TRUE(near(render(project, 0, 20, 40, {}).image.pixelColor(10, 20), QColor(0, 255, 0)));

    project.canvas.background = Background{"blur", std::nullopt, 1.0, {}};
    EXPECT_TRUE(near(render(project, 5 * kSecond, 20, 40, {}).image.pixelColor(10, 20), Qt::black));
    // The backdrop fills the frame with the first clip's picture, darkened.
    const Frame blurred = render(project, 0, 20, 40, {{clip.id, solid(4, 4, Qt::white)}});
    EXPECT_NEAR(blurred.image.pixelColor(10, 20).red(), 255, 1);
    EXPECT_NEAR(blurred.image.pixelColor(10, 5).red(), 204, 3);
    EXPECT_EQ(blurred.asked.at(clip.id), 1);
}

TEST(DrawFrame, TextsLieAboveEveryClip) {
    Project project = mainTrackProject({2 * kSecond}, std::nullopt);
    TextItem text = createTextItem("IIII", 0, 2 * kSecond);
    text.transform.y = 0;
    text.style.size = 0.3;
    text.style.color = "#ff0000";
    text.style.stroke.reset();
    // The text track comes before the overlay track in track order.
    project.tracks[1].write().items.push_back(Item(text));
    Track overlay = createTrack("overlay");
    overlay.items.push_back(Item(clipItem(0, 2 * kSecond)));
    project.tracks.push_back(overlay);
    const std::string overlayId = std::get<MediaItem>(*project.tracks[2]->items[0]).id;
    const Frame frame = render(project, 0, 100, 100, {{overlayId, solid(4, 4, QColor(0, 0, 255))}});
    int red = 0;
    for (int x = 0; x < 100; ++x)
        red += near(frame.image.pixelColor(x, 50), QColor(255, 0, 0), 10);
    EXPECT_GT(red, 5);
}

// A wide clip on a tall frame: what an outgoing clip enlarged or blurred
// past the incoming one's rectangle leaves around it must be gone by the
// transition's end, not removed in one frame. Each step is the mean absolute
// difference between consecutive frames at 30 fps; the step
// after the last transition frame stays within twice the transition's mean
// step (it was 22 against about 4 for zoom and blur).
TEST(DrawFrame, EveryTransitionEndsWithoutAJump) {
    constexpr int W = 108, H = 192;
    for (const LookInfo& look : transitionCatalog()) {
        const Project project = mainTrackProject({2 * kSecond, 2 * kSecond},
                                                 TimedLook{std::string(look.id), kSecond, {}});
        const std::map<std::string, FrameSource> pictures = {
            {mainClip(project, 0).id, halves(160, 90, QColor(230, 40, 40), QColor(250, 210, 30))},
            {mainClip(project, 1).id, halves(160, 90, QColor(30, 90, 240), QColor(40, 200, 120))}};
        // The transition runs from 1.5 s to 2.5 s: frames 45 to 74.
        std::vector<double> steps;
        QImage previous = render(project, 44 * kSecond / 30, W, H, pictures).image;
        for (int n = 45; n <= 75; ++n) {
            QImage frame = render(project, n * kSecond / 30, W, H, pictures).image;
            steps.push_back(meanAbsoluteDifference(previous, frame));
            previous = std::move(frame);
        }
        double mean = 0;
        for (double step : steps)
            mean += step / static_cast<double>(steps.size());
        std::printf("  %-10s mean step %.2f, last %.2f, largest %.2f\n", look.id.data(), mean,
                    steps.back(), *std::max_element(steps.begin(), steps.end()));
        EXPECT_LE(steps.back(), 2 * mean) << look.id;
    }
}

} // namespace ruvo::render
