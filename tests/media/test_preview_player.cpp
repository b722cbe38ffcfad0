// The preview player on real files: its frame size, stills that a newer one
// overtakes, stills that continue a decoding, and playback on the dummy
// sound device with a display refresh of 60 Hz.

#include "edit_free_track.h"
#include "edit_main_track.h"
#include "factories.h"
#include "finders.h"
#include "fixtures.h"
#include "item_time.h"
#include "preview_player.h"

#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace ruvo;

namespace {

constexpr Micros sec = kSecond;

// A surface of a fixed box whose display refreshes every 16 ms.
class TestSurface final : public PreviewSurface {
  public:
    // The default box at ratio 1 is what the tests below count on when they name pixel positions
    // and sizes in a 270 x 480 frame.
    explicit TestSurface(QSizeF box = {270, 480}, double ratio = 1) : m_box(box), m_ratio(ratio) {
        m_timer.setInterval(16);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // The waiting callbacks are taken out before they run. One that asks for another
            // refresh then lands in the next tick, and the map being walked does not change under
            // the loop.
            auto due = std::exchange(m_callbacks, {});
            for (auto& [id, callback] : due)
                callback();
            // With no new request the display goes quiet; requestRefresh() starts the timer again.
            if (m_callbacks.empty()) m_timer.stop();
        });
    }
    QSizeF box() const override { return m_box; }
    void resize(QSizeF box) { m_box = box; }
    double pixelRatio() const override { return m_ratio; }
    // Ids count up from 1, so 0 is not handed out. A callback runs once; a player that wants the
    // next frame has to ask again.
    int requestRefresh(std::function<void()> callback) override {
        m_callbacks.emplace(++m_next, std::move(callback));
        if (!m_timer.isActive()) m_timer.start();
        return m_next;
    }
    void cancelRefresh(int id) override { m_callbacks.erase(id); }
    void present(const QImage& frame) override {
        // A deep copy, so the kept picture does not depend on pixels the caller may draw over
        // later.
        last = frame.copy();
        ++presents;
    }

    QImage last;
    int presents = 0;

  private:
    QSizeF m_box;
    double m_ratio;
    QTimer m_timer;
    // Ordered by id, so callbacks run in the order they were requested.
    std::map<int, std::function<void()>> m_callbacks;
    int m_next = 0;
};

// How a test clip is placed.
struct Clip {
    Micros in = 0;
    double scale = 1;
    bool overlay = false;
};

// Order matters here: the player is built after the sources and the surface it uses, and is
// destroyed before them.
struct PlayerTest : testing::Test {
    // Every file here is a picked one; nothing is stored.
    MediaSources sources{[](const std::string&, const std::string& path, QObject*,
                            Reply<std::filesystem::path> reply) {
        // Replies at once with no path and an error text, so an asset opens only if its file was
        // remembered as a picked one.
        reply({std::nullopt, "no hay copia guardada de " + path});
    }};
    TestSurface surface;
    PreviewPlayer player{sources};
    Project project = createProject("Vista previa");

    PlayerTest() { player.setSurface(&surface); }

    // A picked video `length` long, on the main lane or at 0 on the overlay
    // lane.
    std::string addClip(const std::filesystem::path& file, Micros length, Clip clip = {}) {
        MediaAsset asset;
        asset.id = newId();
        asset.kind = "video";
        asset.path = "media/" + asset.id + ".mp4";
        // The asset claims 6 seconds whatever the file holds; the length on the timeline is set on
        // the item below.
        asset.durationUs = 6 * sec;
        sources.rememberPickedFile(asset.id, pickFile(file));
        project.media.write().emplace_back(asset.id, asset);
        MediaItem item = createMediaItem(asset);
        // Replaces the duration the item was created with, so a test can show just part of the
        // file.
        item.duration = length;
        item.in = clip.in;
        item.transform.scale = clip.scale;
        // An overlay goes at time 0. A main clip is inserted at 1000 seconds, far past the other
        // clips, so main clips follow one another in the order they are added.
        if (clip.overlay)
            placeOnFreeTrack(project.tracks[getOrCreateOverlayTrack(project)].write(), Item(item),
                             0);
        else
            insertOnMainTrack(project, {item}, 1000 * sec);
        return item.id;
    }
    Snapshot snapshot() const { return Snapshot(project); }

    // Runs the event loop and checks the condition every 2 ms, until it holds or the time is up.
    // The check before exec() avoids waiting on something already true; the final one makes a
    // timeout return false.
    template <class Done> static bool until(Done done, int ms = 10000) {
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (done()) loop.quit();
        });
        poll.start(2);
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        if (!done()) loop.exec();
        return done();
    }
    // Lets events run for a fixed time, for tests that must show something does not happen: a late
    // frame or a second callback needs the chance to arrive.
    static void spin(int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }
};

TEST(PreviewFrameSize, FitsTheBoxAtTheRatioCappedAtTwo) {
    struct Case {
        QSizeF box;
        double ratio;
        int width, height;
        FrameSize expected;
    };
    // In the first case the ratio 3 counts as 2, so the box is 800 x 800 pixels and a 1080 x 1920
    // project fits as 450 x 800. A ratio of 0 acts as 1, and an empty box still gives 2 x 2 rather
    // than nothing.
    const Case cases[] = {
        {{400, 400}, 3, 1080, 1920, {450, 800}}, {{400, 400}, 1, 1080, 1920, {225, 400}},
        {{400, 400}, 0, 1920, 1080, {400, 225}}, {{300, 100}, 1.5, 1080, 1080, {150, 150}},
        {{0, 0}, 2, 1080, 1920, {2, 2}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(previewFrameSize(c.box, c.ratio, c.width, c.height), c.expected)
            << c.box.width() << "x" << c.box.height() << " at " << c.ratio;
}

TEST_F(PlayerTest, SizeResizesTheCanvasToTheBoxAtTheRatio) {
    TestSurface dense({400, 400}, 3);
    player.setSurface(&dense);
    // Asking for the size also resizes the canvas, which is why the canvas is checked only after
    // this call.
    EXPECT_EQ(player.size(project), (FrameSize{450, 800}));
    EXPECT_EQ(player.canvas().size(), QSize(450, 800));
}

TEST_F(PlayerTest, OfTwoQuickStillsOnlyTheSecondDraws) {
    addClip(fixture("clip_h264.mp4"), 6 * sec);
    player.renderStill(snapshot(), 1 * sec);
    // No event loop runs between the two requests, so the second arrives before the first can have
    // been answered through one.
    player.renderStill(snapshot(), 4 * sec);
    ASSERT_TRUE(until([&] { return player.stillsDrawn() > 0; }));
    // Without this wait a late drawing of the first still would go unnoticed.
    spin(300);
    EXPECT_EQ(player.stillsDrawn(), 1);
    EXPECT_EQ(player.lastStillTime(), 4 * sec);
    EXPECT_EQ(surface.presents, 1);
    EXPECT_EQ(surface.last.size(), QSize(270, 480));
}

TEST_F(PlayerTest, ARotatedClipDrawsUpright) {
    // Stored 320 x 240, shown 240 x 320: fitted to the 270 px width it is
    // 360 px tall, where drawn sideways it would be 202 px.
    addClip(fixture("rotated.mp4"), 1 * sec);
    player.renderStill(snapshot(), 500000);
    ASSERT_TRUE(until([&] { return player.stillsDrawn() > 0; }));
    // Samples the middle column; a grey level of 8 or less counts as black, which leaves room for
    // small decoding errors.
    const auto lit = [&](int y) { return qGray(surface.last.pixel(135, y)) > 8; };
    // A height of 360 centred in 480 covers rows 60 to 420, so 50 and 430 are outside and 70 and
    // 410 inside. Drawn sideways the picture would cover about 139 to 341, and rows 70 and 410
    // would be dark.
    EXPECT_FALSE(lit(50));
    EXPECT_TRUE(lit(70));
    EXPECT_TRUE(lit(410));
    EXPECT_FALSE(lit(430));
}

TEST_F(PlayerTest, AStillAFewFramesAheadContinuesAndMatchesAFreshDecode) {
    // B-frames and a key frame every 2 s, as phones write them.
    QTemporaryDir folder;
    const std::string clip = folder.filePath("bframes.mp4").toStdString();
    ASSERT_TRUE(runFfmpeg("-f lavfi -i testsrc2=size=320x240:rate=30:duration=4 -c:v libx264 "
                          "-preset veryfast -bf 3 -g 60 -pix_fmt yuv420p " +
                          clip));
    addClip(clip, 4 * sec);
    // The times only go forward and stay before the key frame at 2 seconds, so each still after
    // the first can be reached by decoding on. At 30 frames a second, 466667 is frame 14 and
    // 1033333 is frame 31.
    const Micros times[] = {200000, 300000, 466667, 1033333};
    for (const Micros t : times) {
        player.renderStill(snapshot(), t);
        // The count is captured when the condition is made, so the wait is for one still more than
        // at that moment.
        ASSERT_TRUE(until([&, drawn = player.stillsDrawn()] {
            return player.stillsDrawn() > drawn;
        })) << t;
        // A new player has no decoding to continue, so its picture is the reference for what this
        // time should look like.
        PreviewPlayer fresh(sources);
        TestSurface other;
        fresh.setSurface(&other);
        fresh.renderStill(snapshot(), t);
        ASSERT_TRUE(until([&] { return fresh.stillsDrawn() == 1; }));
        // QImage compares content, so a still that is one frame off fails if its pixels differ.
        EXPECT_EQ(surface.last, other.last) << "at " << t;
    }
    EXPECT_EQ(player.stillRestarts(), 1);   // only the first
    player.renderStill(snapshot(), 500000); // backwards: from the key frame again
    ASSERT_TRUE(until([&] { return player.stillRestarts() == 2; }));
}

TEST_F(PlayerTest, FramesAreDecodedToCoverTheSizeTheyAreDrawnAt) {
    // In a 270 x 480 frame: a clip at its own scale decodes to cover the
    // frame, one scaled up 1.5 times to cover it twice over, and a resized
    // preview changes both.
    const std::string plain = addClip(fixture("clip_h264.mp4"), 1 * sec);
    // This clip starts at 1 second, after the plain one, and lasts 5, which leaves time to resize
    // the surface while it is still playing.
    const std::string scaled = addClip(fixture("clip_h264.mp4"), 5 * sec, {.scale = 1.5});
    // Keeps the last cover seen for each clip, even after its cursor is gone. Looking up a clip
    // not yet seen adds an invalid size, which equals none of the expected ones.
    std::map<std::string, QSize> covers;
    player.play(
        snapshot(), 0,
        [&](Micros) {
            for (const std::string& id : player.cursorIds())
                covers[id] = player.cursorCover(id);
        },
        [] {});
    ASSERT_TRUE(until([&] { return covers[plain] == QSize(270, 480); }));
    ASSERT_TRUE(until([&] { return covers[scaled] == QSize(540, 960); }));
    // Playback is not restarted: the new box has to reach the cursor that is already open. Half
    // the box halves the cover, from 540 x 960 to 270 x 480.
    surface.resize({135, 240});
    ASSERT_TRUE(until([&] { return covers[scaled] == QSize(270, 480); }));
    player.stop();
}

TEST_F(PlayerTest, AClipWhoseFramesFailToDecodeDrawsNothingAndTheRestDraws) {
    // A damaged clip kept in a project from before: its still draws the clip
    // over it and reports the failure, every time; playback goes on past it.
    addClip(fixture("noise.avi"), 1 * sec);
    addClip(fixture("clip_h264.mp4"), 1 * sec, {.scale = 0.5, .overlay = true});
    // The second round shows that the failure is reported again, and n is the total of stills
    // drawn so far.
    for (const int n : {1, 2}) {
        std::string error;
        player.renderStill(snapshot(), 500000, [&](const std::string& e) { error = e; });
        ASSERT_TRUE(until([&] { return !error.empty(); }));
        // Checked as soon as the error arrives, so the still must be drawn by then even though one
        // of its clips failed.
        EXPECT_EQ(player.stillsDrawn(), n);
        EXPECT_GT(qGray(surface.last.pixel(135, 240)), 8); // the overlay, in the middle
        EXPECT_LE(qGray(surface.last.pixel(135, 20)), 8);  // the damaged clip: nothing
    }
    int ends = 0;
    player.play(
        snapshot(), 0, [](Micros) {}, [&] { ++ends; });
    // The damaged clip is the only one on the main lane, so reaching the end shows that playback
    // does not stall on it.
    ASSERT_TRUE(until([&] { return ends > 0; }));
}

TEST_F(PlayerTest, StoppingDuringPrepareNeverStartsTheLoop) {
    addClip(fixture("clip_h264.mp4"), 2 * sec);
    int times = 0, ends = 0;
    player.play(
        snapshot(), 0, [&](Micros) { ++times; }, [&] { ++ends; });
    // Comes before any event loop has run, while the player is still preparing.
    player.stop();
    spin(500);
    EXPECT_EQ(times, 0);
    // Stopping is not the same as reaching the end, so the end callback stays silent.
    EXPECT_EQ(ends, 0);
    EXPECT_EQ(surface.presents, 0);
    EXPECT_TRUE(player.cursorIds().empty());
}

TEST_F(PlayerTest, TheEndGivesExactlyTheDurationThenEnds) {
    addClip(fixture("clip_h264.mp4"), 500000);
    std::vector<Micros> times;
    int ends = 0;
    Micros lastBeforeEnd = -1;
    player.play(
        snapshot(), 0, [&](Micros t) { times.push_back(t); },
        [&] {
            // Notes the last time reported when the end arrives. It must be exactly the duration,
            // which refreshes 16 ms apart would hardly hit by themselves, and it must come before
            // the end callback.
            lastBeforeEnd = times.empty() ? -1 : times.back();
            ++ends;
        });
    ASSERT_TRUE(until([&] { return ends > 0; }));
    // Gives a second end callback the chance to show up before they are counted.
    spin(100);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(lastBeforeEnd, 500000);
    // Half a second holds about 31 refreshes of 16 ms, so the limit leaves ample room for a slow
    // machine.
    EXPECT_GT(times.size(), 5u); // frames were drawn on the way
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
    EXPECT_TRUE(player.cursorIds().empty());
    // The clock led: the times follow the sound device within a few frames.
    EXPECT_GT(player.audioClock(), 0.5);
}

TEST_F(PlayerTest, PlayingFromTheEndStartsAtZero) {
    addClip(fixture("clip_h264.mp4"), 1 * sec);
    std::vector<Micros> times;
    // The start time equals the project's duration, where nothing is left to play.
    player.play(
        snapshot(), 1 * sec, [&](Micros t) { times.push_back(t); }, [] {});
    ASSERT_TRUE(until([&] { return times.size() >= 3; }));
    player.stop();
    // The first time need not be exactly 0, as the clock may have moved before the first frame; it
    // only has to be far from the 1 second asked for.
    EXPECT_LT(times.front(), 200000);
}

TEST_F(PlayerTest, ACutClosesTheOutgoingCursorInTheFirstFrameItIsGone) {
    const std::string first = addClip(fixture("clip_h264.mp4"), 300000);
    // Both clips show the same file but are separate items with their own ids, so their cursors
    // can be told apart. This one begins at 300000 on the timeline and reads the file from 2
    // seconds.
    const std::string second = addClip(fixture("clip_h264.mp4"), 600000, {.in = 2 * sec});
    bool overlapped = false, sawSecond = false;
    int ends = 0;
    player.play(
        snapshot(), 0,
        [&](Micros t) {
            const auto ids = player.cursorIds();
            const bool hasFirst = std::count(ids.begin(), ids.end(), first) > 0;
            // The end of a clip is exclusive: at exactly 300000 the first one is over, and its
            // cursor must already be closed when this callback runs.
            if (t >= 300000 && hasFirst) overlapped = true;
            if (t >= 300000 && std::count(ids.begin(), ids.end(), second)) sawSecond = true;
        },
        [&] { ++ends; });
    ASSERT_TRUE(until([&] { return ends > 0; }));
    EXPECT_FALSE(overlapped);
    // Without this the test would also pass if the second clip had never been opened.
    EXPECT_TRUE(sawSecond);
}

TEST_F(PlayerTest, AFailedOpeningReachesTheCallerAndDrawsNothing) {
    MediaAsset missing;
    missing.id = newId();
    missing.kind = "video";
    missing.path = "media/missing.mp4";
    // The asset is added to the project but its file is not remembered as picked, so the opening
    // ends in the error reply of the fixture's sources.
    project.media.write().emplace_back(missing.id, missing);
    MediaItem item = createMediaItem(missing);
    item.duration = sec;
    insertOnMainTrack(project, {item}, 0);
    std::string stillError, playError;
    int times = 0;
    // Stills and playback take separate error callbacks, so each way of reporting the failure is
    // tested.
    player.renderStill(snapshot(), 0, [&](const std::string& error) { stillError = error; });
    ASSERT_TRUE(until([&] { return !stillError.empty(); }));
    player.play(
        snapshot(), 0, [&](Micros) { ++times; }, [] {},
        [&](const std::string& error) { playError = error; });
    ASSERT_TRUE(until([&] { return !playError.empty(); }));
    // Covers both attempts: neither the failed still nor the failed playback may present even an
    // empty frame.
    EXPECT_EQ(surface.presents, 0);
    EXPECT_EQ(times, 0);
}

} // namespace
