/*
 * Exercises the timeline controller against a real store: pointer, wheel and touch input goes into
 * the controller, and the tests read back the project, playhead, selection, undo history and the
 * models the view shows. The fixture closes the loop a view would close by feeding requested
 * scroll positions straight back. Most pixel figures rest on the starting zoom of 64 px per second
 * and on time 0 lying at x = 400, the middle of the 800 px view, while the playhead is at 0.
 */
#include "timeline_controller.h"
#include "timeline_fixture.h"

#include "item_time.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace ruvo {
namespace {

using fixture::ProjectBuilder;
using fixture::sec;

// A controller over a real store, in an 800 px view whose scroll follows
// what the controller asks, as the view's Flickable does.
class TimelineControllerTest : public ::testing::Test {
  protected:
    void open(const ProjectBuilder& built) {
        store.open(built.snapshot());
        timeline.attach(store);
        // The scroll request comes back into the controller before the emitting call returns, so a
        // controller that took its own scrolling for the user's would show up in these tests.
        QObject::connect(&timeline, &TimelineController::scrollRequested, &timeline,
                         [this](double x) { timeline.scrolled(x); });
        timeline.setWindowWidth(400);
        timeline.setWindowHeight(800);
        timeline.setViewportWidth(800);
    }
    const Project& project() const { return **store.project(); }
    Micros startOf(const std::string& id) const { return itemStart(*findItem(project(), id)->item); }
    std::vector<std::string> mainOrder() const {
        std::vector<std::string> ids;
        for (const auto& item : project().tracks[0]->items)
            ids.push_back(itemId(*item));
        return ids;
    }

    // The store is declared first and so destroyed last, which keeps it alive for as long as the
    // timeline attached to it.
    EditorStore store;
    TimelineController timeline;
};

// Each empty text and audio lane offers its own hint, which asks for what
// it names; a lane with items offers none.
TEST_F(TimelineControllerTest, TheEmptyTextAndAudioLanesOfferTheirHints) {
    ProjectBuilder built;
    open(built);
    QSignalSpy text(&timeline, &TimelineController::addTextRequested);
    QSignalSpy audio(&timeline, &TimelineController::addAudioRequested);
    RowModel& lanes = *timeline.lanes();
    QStringList hints;
    for (int row = 0; row < lanes.count(); ++row) {
        hints.append(lanes.value(row, "laneKind").toString() + "=" +
                     lanes.value(row, "hintText").toString());
        EXPECT_EQ(lanes.value(row, "hintShown").toBool(),
                  !lanes.value(row, "hintText").toString().isEmpty());
        // The hint is triggered on every row, the main one included. The counts of 1 below thus
        // also show that the main lane asks for neither text nor audio.
        timeline.addFromHint(row);
    }
    EXPECT_EQ(hints, (QStringList{"main=", "text=Agregar texto", "audio=Agregar audio"}));
    EXPECT_EQ(text.count(), 1);
    EXPECT_EQ(audio.count(), 1);
    built.text("Hola", 0);
    // Opening the new snapshot in the same store is enough to refresh the lanes; the controller is
    // not attached again.
    store.open(built.snapshot());
    for (int row = 0; row < lanes.count(); ++row) {
        if (lanes.value(row, "laneKind") == "text") {
            EXPECT_FALSE(lanes.value(row, "hintShown").toBool());
        }
    }
}

TEST_F(TimelineControllerTest, ZoomStopsAt600And10) {
    open({});
    EXPECT_EQ(timeline.pps(), 64);
    // Each step in multiplies by 1.4, so the seventh would reach about 675 and is held at 600. The
    // remaining steps must leave it there.
    for (int i = 0; i < 20; ++i)
        timeline.zoomIn();
    EXPECT_EQ(timeline.pps(), 600);
    for (int i = 0; i < 30; ++i)
        timeline.zoomOut();
    EXPECT_EQ(timeline.pps(), 10);
    // The next step starts from the limit itself, 10 * 1.4 = 14, and not from some value below it.
    timeline.zoomIn();
    EXPECT_DOUBLE_EQ(timeline.pps(), 14);
}

TEST_F(TimelineControllerTest, ControlWheelZoomsAndPlainWheelIsLeftToTheView) {
    open({});
    // The return value tells whether the controller used the wheel; false leaves the event for the
    // view to scroll with.
    EXPECT_FALSE(timeline.wheel(120, false));
    EXPECT_EQ(timeline.pps(), 64);
    // 120 is one notch of a usual mouse wheel, worth a factor of 1.15; a notch the other way
    // undoes it.
    EXPECT_TRUE(timeline.wheel(120, true));
    EXPECT_DOUBLE_EQ(timeline.pps(), 64 * 1.15);
    EXPECT_TRUE(timeline.wheel(-120, true));
    EXPECT_DOUBLE_EQ(timeline.pps(), 64);
}

TEST_F(TimelineControllerTest, PinchScalesByTheHorizontalDistance) {
    open({});
    timeline.touchPressed(1, 100);
    EXPECT_FALSE(timeline.pinching());
    timeline.touchPressed(2, 200);
    EXPECT_TRUE(timeline.pinching());
    // The fingers started 100 px apart and are now 200 apart, so the zoom doubles from 64 to 128.
    timeline.touchMoved(2, 300);
    EXPECT_DOUBLE_EQ(timeline.pps(), 128);
    // Taken as 10 px, the distance gives 64 * 10 / 100 = 6.4, which the lower limit raises to 10.
    timeline.touchMoved(2, 102); // 2 px counts as 10
    EXPECT_DOUBLE_EQ(timeline.pps(), 10);
    timeline.touchMoved(2, 5000);
    EXPECT_DOUBLE_EQ(timeline.pps(), 600);
    timeline.touchReleased(1);
    EXPECT_FALSE(timeline.pinching());
    // With one finger lifted the pinch is over, so moving the other must not change the zoom.
    timeline.touchMoved(2, 150);
    EXPECT_DOUBLE_EQ(timeline.pps(), 600);
}

TEST_F(TimelineControllerTest, HandScrollSeeksToWholeFramesAndFollowingDoesNotFeedBack) {
    ProjectBuilder built;
    built.main(built.asset("video", 60 * sec), 60 * sec);
    open(built);
    QSignalSpy scrolls(&timeline, &TimelineController::scrollRequested);
    // This time is not on a frame. If the scroll it causes were taken for a hand scroll, the
    // playhead would be rounded to frame 37, at 1233333, instead of staying as set.
    store.setPlayhead(1234567);
    ASSERT_EQ(scrolls.size(), 1);
    EXPECT_DOUBLE_EQ(scrolls[0][0].toDouble(), 1.234567 * 64);
    EXPECT_EQ(store.playhead(), 1234567);

    timeline.setUserScrolling(true);
    timeline.scrolled(110); // 1.71875 s: frame 51.56 -> 52
    // Frame 52 at 30 per second is 1733333 µs, or about 110.93 px, so the two later positions,
    // 110.5 and 110, are both within a pixel of it.
    const Micros landed = roundHalfUp(52 * sec / 30.0);
    EXPECT_EQ(store.playhead(), landed);
    timeline.scrolled(110.5); // within 1 px of the playhead: nothing
    timeline.scrolled(110);
    EXPECT_EQ(store.playhead(), landed);
    timeline.setUserScrolling(false);
    // At rest the view lands on the frame it seeked to.
    EXPECT_DOUBLE_EQ(scrolls.last()[0].toDouble(), landed / sec * 64);
    EXPECT_EQ(store.playhead(), landed);
}

TEST_F(TimelineControllerTest, ClickSeeksToAFrameWithinTheProjectAndClearsTheSelection) {
    ProjectBuilder built;
    const auto clip = built.main(built.asset("video", 10 * sec), 10 * sec);
    open(built);
    store.select(clip);
    // Clicks are measured from the centre of the view, where the playhead stands, here still at 0.
    timeline.seekAt(400 + 64); // one second right of the centre
    EXPECT_EQ(store.playhead(), 1000000);
    EXPECT_FALSE(store.selectedId());
    // From the playhead at 1 s this points to 101 s, which is held to the project's end at 10 s.
    timeline.seekAt(400 + 64 * 100);
    EXPECT_EQ(store.playhead(), 10 * sec);
    store.setPlaying(true);
    // During playback the click is ignored; otherwise 400 px to the left, 6.25 s, would put the
    // playhead at 3.75 s.
    timeline.seekAt(0);
    EXPECT_EQ(store.playhead(), 10 * sec);
}

TEST_F(TimelineControllerTest, AShortPressActsAsAClick) {
    ProjectBuilder built;
    const auto clip = built.main(built.asset("video", 10 * sec), 10 * sec);
    built.main(built.asset("video", 10 * sec), 10 * sec);
    open(built);
    timeline.toggleClip(QString::fromStdString(clip));
    EXPECT_EQ(store.selectedId(), clip);
    const auto before = mainOrder();
    timeline.pressClip(QString::fromStdString(clip), 100);
    // A move of 5 px is still too short to count as a drag, so the release acts as a click and
    // toggles the selected clip off.
    timeline.moveClip(105);
    timeline.releaseClip();
    EXPECT_FALSE(store.selectedId());
    EXPECT_EQ(mainOrder(), before);
    EXPECT_EQ(store.past().size(), 0u);
}

TEST_F(TimelineControllerTest, DraggingTheFirstOfThreePastMidpointsReorders) {
    // 2 s clips at 64 px/s: 128 px each, midpoints at 64, 192 and 320 px.
    const std::vector<std::pair<double, std::vector<int>>> cases = {
        {60, {0, 1, 2}}, {140, {1, 0, 2}}, {260, {1, 2, 0}}, {1000, {1, 2, 0}}};
    // The dragged clip's own centre starts at 64 px. Moved by 60 it is at 124 and passes no other
    // midpoint; by 140 it is at 204, past 192; by 260 it is at 324, past 320 as well.
    for (const auto& [distance, order] : cases) {
        ProjectBuilder built;
        const auto video = built.asset("video", 10 * sec);
        const std::vector<std::string> ids = {built.main(video, 2 * sec), built.main(video, 2 * sec),
                                              built.main(video, 2 * sec)};
        open(built);
        store.select(ids[0]);
        timeline.pressClip(QString::fromStdString(ids[0]), 50);
        timeline.moveClip(50 + distance / 2);
        // Shifted on screen only while dragged.
        EXPECT_EQ(startOf(ids[0]), 0);
        // The shift is measured from the press at 50, not from the previous move, so the clip is
        // shown exactly the full distance away.
        timeline.moveClip(50 + distance);
        const auto& dragged = timeline.clips()->clips();
        const auto shown = std::find_if(dragged.begin(), dragged.end(),
                                        [&](const auto& c) { return c.id == ids[0]; });
        ASSERT_NE(shown, dragged.end());
        EXPECT_TRUE(shown->dragging);
        EXPECT_DOUBLE_EQ(shown->x, 400 + distance);
        timeline.releaseClip();
        std::vector<std::string> expected;
        for (int index : order)
            expected.push_back(ids[static_cast<std::size_t>(index)]);
        EXPECT_EQ(mainOrder(), expected) << distance;
        // A drag that ends in the order it began with must leave no undo step.
        EXPECT_EQ(store.past().size(), (order == std::vector<int>{0, 1, 2} ? 0u : 1u));
        // The click after the drag is swallowed: still selected.
        EXPECT_EQ(store.selectedId(), ids[0]);
        for (const auto& clip : timeline.clips()->clips())
            EXPECT_FALSE(clip.dragging);
    }
}

TEST_F(TimelineControllerTest, AnOverlayDragStopsAtItsNeighbourAndUndoesInOneStep) {
    ProjectBuilder built;
    const auto video = built.asset("video", 10 * sec);
    const auto moved = built.overlay(video, 0, sec);
    built.overlay(video, 3 * sec, sec);
    open(built);
    store.select(moved);
    timeline.pressClip(QString::fromStdString(moved), 10);
    // The last move, at 500, is 490 px from the press, or over 7 s. The neighbour starts at 3 s,
    // so the 1 s clip can start at 2 s at the latest.
    for (double x = 20; x <= 500; x += 40)
        timeline.moveClip(x);
    EXPECT_EQ(startOf(moved), 2 * sec);
    // The project already holds the new position, but the history gets its single step only on
    // release.
    EXPECT_EQ(store.past().size(), 0u);
    timeline.releaseClip();
    EXPECT_EQ(store.past().size(), 1u);
    EXPECT_EQ(store.selectedId(), moved);
    store.undo();
    EXPECT_EQ(startOf(moved), 0);
}

TEST_F(TimelineControllerTest, ADragOfAnUnselectedClipDoesNothing) {
    ProjectBuilder built;
    const auto moved = built.overlay(built.asset("video", 10 * sec), 0, sec);
    open(built);
    timeline.pressClip(QString::fromStdString(moved), 10);
    // These 64 px would move a selected clip by one second.
    timeline.moveClip(74);
    timeline.releaseClip();
    EXPECT_EQ(startOf(moved), 0);
    EXPECT_FALSE(store.selectedId());
    EXPECT_EQ(store.past().size(), 0u);
}

TEST_F(TimelineControllerTest, TrimIsLiveAndOneStep) {
    ProjectBuilder built;
    const auto video = built.asset("video", 10 * sec);
    const auto first = built.main(video, 4 * sec);
    const auto second = built.main(video, 4 * sec);
    open(built);
    store.select(first);
    timeline.pressTrim("right", 300);
    timeline.moveTrim(300 - 64);
    EXPECT_EQ(itemDuration(*findItem(project(), first)->item), 3 * sec);
    EXPECT_EQ(startOf(second), 3 * sec);
    // Also measured from the press: 32 px is half a second off the original 4 s, giving 3.5 s and
    // not a further cut from 3 s. The following clip moves up as the first one shrinks.
    timeline.moveTrim(300 - 32);
    EXPECT_EQ(itemDuration(*findItem(project(), first)->item), 3.5 * sec);
    EXPECT_EQ(store.past().size(), 0u);
    timeline.endTrim();
    EXPECT_EQ(store.past().size(), 1u);
    // Pressed and let go without a move: no step.
    timeline.pressTrim("left", 10);
    timeline.endTrim();
    EXPECT_EQ(store.past().size(), 1u);
}

TEST_F(TimelineControllerTest, PlaybackDisablesEditingButNotZoom) {
    ProjectBuilder built;
    const auto clip = built.main(built.asset("video", 10 * sec), 10 * sec);
    open(built);
    QSignalSpy adds(&timeline, &TimelineController::addClipsRequested);
    QSignalSpy junctions(&timeline, &TimelineController::transitionRequested);
    store.setPlaying(true);
    timeline.toggleClip(QString::fromStdString(clip));
    timeline.toggleMute();
    timeline.addClips();
    timeline.junction(QString::fromStdString(clip));
    EXPECT_FALSE(store.selectedId());
    EXPECT_FALSE(project().tracks[0]->muted);
    EXPECT_EQ(adds.size() + junctions.size(), 0);
    timeline.zoomIn();
    EXPECT_DOUBLE_EQ(timeline.pps(), 64 * 1.4);
    store.setPlaying(false);
    // The same call works once playback has stopped, which shows that playback alone held it back.
    timeline.toggleMute();
    EXPECT_TRUE(project().tracks[0]->muted);
    EXPECT_EQ(timeline.muteName(), "Activar audio");
    timeline.junction(QString::fromStdString(clip));
    ASSERT_EQ(junctions.size(), 1);
    EXPECT_EQ(junctions[0][0].toString().toStdString(), clip);
}

TEST_F(TimelineControllerTest, TheModelKeepsRowsOfClipsThatStay) {
    ProjectBuilder built;
    const auto video = built.asset("video", 10 * sec);
    const auto first = built.main(video, 2 * sec);
    built.main(video, 2 * sec);
    open(built);
    ClipListModel& model = *timeline.clips();
    ASSERT_EQ(model.rowCount(), 2);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    // Selecting and trimming must update the existing row in place; removing and inserting it
    // again would make a view rebuild the clip's item.
    store.select(first);
    store.edit([&](Project& p) { trimItem(p, first, TrimEdge::Right, -sec); });
    EXPECT_EQ(removed.size() + inserted.size(), 0);
    // Trimmed to 1 s the clip spans 64 px, and it is shown 2 px narrower than its span.
    EXPECT_DOUBLE_EQ(model.clips()[0].width, 62);
    store.edit([&](Project& p) { deleteItem(p, first); });
    EXPECT_EQ(removed.size(), 1);
    EXPECT_EQ(model.rowCount(), 1);
}

} // namespace
} // namespace ruvo
