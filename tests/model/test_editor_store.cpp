/*
 * Exercises EditorStore through its public calls: edits with undo and redo, live gestures
 * committed as one step, patches applied across the history, playhead and selection, and
 * subscriptions. Most tests use a fixture that opens a small project and then counts
 * notifications. They keep copies of snapshots and compare them with same(), which tells shared
 * state from replaced state, and a hand-stepped clock makes the timestamps exact.
 */
#include "editor_store.h"
#include "factories.h"
#include "item_time.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace ruvo;
using namespace std::chrono;

namespace {

// A clock the test moves by hand, one second per reading.
struct SteppingClock {
    system_clock::time_point now = sys_days{January / 1 / 2027};
    EditorStore::Clock clock() {
        // The time advances before it is returned, so the first reading is 00:00:01. The lambda
        // holds this, so the SteppingClock must stay in place and outlive the store that reads it.
        return [this] { return now += seconds(1); };
    }
};

// Track 0 stays empty, while track 1 holds text "a" at 0 and "b" at 5 s. The fixed ids and
// positions are relied on throughout the tests, and the 2026 creation date keeps the first stamp
// apart from the clock's 2027 readings.
Snapshot sampleProject() {
    Project project = createProject("p", "9:16", sys_days{January / 1 / 2026});
    TextItem a = createTextItem("a", 0), b = createTextItem("b", 5e6);
    a.id = "a";
    b.id = "b";
    project.tracks[1].write().items = {Item(a), Item(b)};
    MediaAsset media{.id = "m", .kind = "video", .path = "media/m.mp4", .durationUs = 9e6};
    project.media.write().emplace_back("m", media);
    return project;
}

Change moveText(std::string id, Micros start) {
    return [id, start](Project& project) {
        // The track is opened for writing before any id is compared, so even an unknown id goes
        // through write(). Only the matching item is opened in turn, which lets the other items
        // stay shared.
        auto& items = project.tracks[1].write().items;
        for (auto& item : items)
            if (itemId(*item) == id) startOf(item.write()) = start;
    };
}

struct StoreTest : testing::Test {
    // Declaration order matters: members are destroyed in reverse, so the subscription goes before
    // the counter it increments, and the store before its clock.
    SteppingClock time;
    EditorStore store{time.clock()};
    int notified = 0;
    StoreSubscription told;
    void SetUp() override {
        store.open(sampleProject());
        // Subscribing after open keeps the opening itself out of the count.
        told = store.subscribe([this] { ++notified; });
    }
    // Needs an open project, since project() is empty after close. The reference points into the
    // current snapshot, so fetch it again after a change.
    const Project& current() const { return **store.project(); }
};

} // namespace

TEST_F(StoreTest, AnEditSharesEverythingItDidNotTouch) {
    const Snapshot before = *store.project();
    store.edit(moveText("b", 7e6));
    const Project& after = current();
    EXPECT_FALSE(store.project()->same(before));
    EXPECT_TRUE(after.tracks[0].same(before->tracks[0]));
    EXPECT_TRUE(after.media.same(before->media));
    EXPECT_TRUE(after.tracks[1]->items[0].same(before->tracks[1]->items[0]));
    EXPECT_FALSE(after.tracks[1]->items[1].same(before->tracks[1]->items[1]));
    // This is the clock's first reading, so opening the project must not have taken one.
    EXPECT_EQ(after.updatedAt, "2027-01-01T00:00:01.000Z");
    EXPECT_TRUE(store.dirty());
    EXPECT_EQ(store.past().size(), 1u);
    EXPECT_EQ(notified, 1);
}

TEST_F(StoreTest, ChangesThatModifyNothingLeaveNoTrace) {
    // Every change here calls write() yet leaves equal content, so the store has to judge by
    // content and not by whether something was opened for writing.
    const std::vector<std::pair<const char*, Change>> noOps = {
        {"same value", moveText("a", 0)},
        {"write without change", [](Project& p) { p.tracks[0].write().items[0].write(); }},
        {"sorted list re-sorted",
         [](Project& p) {
             auto& items = p.tracks[1].write().items;
             std::stable_sort(items.begin(), items.end(), [](const auto& x, const auto& y) {
                 return itemStart(*x) < itemStart(*y);
             });
         }},
        {"absent field removed",
         [](Project& p) { p.media.write()[0].second.write().thumb.reset(); }},
        {"unknown id", moveText("zzz", 3e6)},
    };
    // Give the main track an item so that writing into it is possible.
    store.edit([](Project& p) {
        p.tracks[0].write().items.emplace_back(
            createMediaItem(MediaAsset{.id = "m", .kind = "image"}));
    });
    store.edit(moveText("b", 6e6));
    store.undo(); // one step in past and one in future, both to be kept
    const Snapshot before = *store.project();
    const auto stamp = current().updatedAt;
    const auto pastSize = store.past().size(), futureSize = store.future().size();
    // Clearing the dirty flag and then the counter gives a clean baseline, so anything seen after
    // the loop comes from the no-ops.
    store.markSaved();
    notified = 0;
    for (const auto& [name, change] : noOps) {
        store.edit(change);
        EXPECT_TRUE(store.project()->same(before)) << name;
    }
    EXPECT_EQ(notified, 0);
    EXPECT_EQ(store.past().size(), pastSize);
    EXPECT_EQ(store.future().size(), futureSize);
    EXPECT_FALSE(store.dirty());
    EXPECT_EQ(current().updatedAt, stamp);
}

TEST_F(StoreTest, HistoryKeepsTheNewestHundredSteps) {
    const Snapshot first = *store.project();
    // The 101 edits put "b" at 5000001 up to 5000101. Each pushes the state before it, so the
    // untouched original is the oldest entry and the one dropped at the limit of 100.
    for (int i = 1; i <= 101; ++i)
        store.edit(moveText("b", 5e6 + i));
    EXPECT_EQ(store.past().size(), 100u);
    while (store.canUndo())
        store.undo();
    EXPECT_FALSE(store.project()->same(first));
    // The hundred undos end at the state after the first edit, because the one before it is gone.
    EXPECT_EQ(itemStart(*current().tracks[1]->items[1]), 5e6 + 1);
    EXPECT_EQ(store.future().size(), 100u);
}

TEST_F(StoreTest, UndoAndRedoRestoreSnapshotsAndMarkDirty) {
    const Snapshot original = *store.project();
    store.edit(moveText("b", 6e6));
    const Snapshot edited = *store.project();
    store.markSaved();
    store.undo();
    EXPECT_TRUE(store.project()->same(original));
    // Undo brings back the old stamp with the snapshot and does not take a new one.
    EXPECT_EQ(current().updatedAt, original->updatedAt);
    EXPECT_TRUE(store.dirty());
    store.redo();
    EXPECT_TRUE(store.project()->same(edited));
    store.undo();
    store.edit(moveText("a", 1e6));
    // A new edit after an undo discards the redo branch. The undo had emptied past, so the edit
    // leaves one step there.
    EXPECT_FALSE(store.canRedo());
    EXPECT_EQ(store.past().size(), 1u);
}

TEST_F(StoreTest, AGestureIsOneStepOrNone) {
    const Snapshot before = *store.project();
    // Each live step is recomputed from the press, so clamps apply to the total.
    const auto dragTo = [](Micros delta) {
        return [delta](Project& p) {
            auto& item = p.tracks[1].write().items[1].write();
            // A delta of -9 s would give -4 s and is held at 0. The next delta, +2 s, still gives
            // 7 s because it counts from 5 s, not from the clamped position.
            startOf(item) = std::max<Micros>(0, 5e6 + delta);
        };
    };
    for (Micros delta : {-1e6, -9e6, 2e6})
        store.liveFrom(before, dragTo(delta));
    EXPECT_EQ(itemStart(*current().tracks[1]->items[1]), 7e6);
    EXPECT_TRUE(store.past().empty());
    EXPECT_FALSE(store.dirty());
    // The live steps left no history, so the commit needs the snapshot from before the gesture to
    // record as its single undo step.
    store.commitFrom(before);
    EXPECT_EQ(store.past().size(), 1u);
    EXPECT_TRUE(store.past().back().same(before));
    EXPECT_TRUE(store.dirty());

    // Pressed and released without net movement.
    const Snapshot press = *store.project();
    store.markSaved();
    store.liveFrom(press, dragTo(3e6));
    store.liveFrom(press, dragTo(2e6));
    // The last delta returns "b" to 7 s, where this press began, and the store must then hold the
    // pressed snapshot itself, not an equal copy.
    EXPECT_TRUE(store.project()->same(press));
    store.commitFrom(press);
    EXPECT_EQ(store.past().size(), 1u);
    EXPECT_FALSE(store.dirty());
}

TEST_F(StoreTest, LiveStepsAccumulateOnTheCurrentState) {
    const Snapshot before = *store.project();
    store.live(moveText("b", 6e6));
    // Adds to whatever the previous live call left: 6 s plus 1 s.
    store.live([](Project& p) { startOf(p.tracks[1].write().items[1].write()) += 1e6; });
    EXPECT_EQ(itemStart(*current().tracks[1]->items[1]), 7e6);
    EXPECT_EQ(current().updatedAt, before->updatedAt);
    store.commitFrom(before);
    // The commit takes the first clock reading, so the live steps took none.
    EXPECT_EQ(current().updatedAt, "2027-01-01T00:00:01.000Z");
}

TEST_F(StoreTest, PatchReachesEverySnapshotAndSurvivesUndo) {
    store.edit(moveText("b", 6e6));
    store.edit(moveText("b", 7e6));
    // Leaves one snapshot in past and one in future, so the patch has to reach both sides of the
    // current state.
    store.undo();
    const auto addStrip = [](Project& p) {
        for (auto& [id, media] : p.media.write())
            if (id == "m")
                media.write().strip = std::vector<std::string>{"data:image/jpeg;base64,AA"};
    };
    store.markSaved();
    store.patchAllSnapshots(addStrip);
    EXPECT_TRUE(store.dirty());
    const auto hasStrip = [](const Snapshot& s) {
        return (*s->media)[0].second->strip.has_value();
    };
    EXPECT_TRUE(hasStrip(*store.project()));
    EXPECT_TRUE(std::all_of(store.past().begin(), store.past().end(), hasStrip));
    EXPECT_TRUE(std::all_of(store.future().begin(), store.future().end(), hasStrip));
    // The strip is held once, not once per snapshot.
    const auto sharesMedia = [&](const Snapshot& s) {
        return s->media.same((*store.project())->media);
    };
    EXPECT_TRUE(std::all_of(store.past().begin(), store.past().end(), sharesMedia));
    EXPECT_TRUE(std::all_of(store.future().begin(), store.future().end(), sharesMedia));
    store.undo();
    EXPECT_TRUE(hasStrip(*store.project()));
    store.redo();
    // The undo went back to the original, so two redos are needed to reach the edit at 7 s. The
    // start checked below shows that the patch kept the edits intact.
    store.redo();
    EXPECT_TRUE(hasStrip(*store.project()));
    EXPECT_EQ(itemStart(*current().tracks[1]->items[1]), 7e6);
}

TEST_F(StoreTest, PlayheadIsAWholeNonNegativeNumberWithoutUpperBound) {
    // Negative values become 0, a half rounds up (12.5 to 13), and 1e12 is kept although it lies
    // far past the sample's content.
    for (auto [asked, expected] :
         {std::pair{-5.0, 0.0}, {12.5, 13.0}, {12.4, 12.0}, {1e12, 1e12}}) {
        store.setPlayhead(asked);
        EXPECT_EQ(store.playhead(), expected) << asked;
    }
}

TEST_F(StoreTest, ClosingAndOpeningAnotherProjectStartsClean) {
    store.edit(moveText("b", 6e6));
    store.select("b");
    store.setPlayhead(4e6);
    store.setPlaying(true);
    store.close();
    EXPECT_FALSE(store.project());
    // Closing drops the project but keeps the playhead and the dirty flag; it is the next open
    // that resets them.
    EXPECT_EQ(store.playhead(), 4e6);
    EXPECT_TRUE(store.dirty());
    // With no project open, an edit is ignored.
    store.edit(moveText("b", 1));
    EXPECT_FALSE(store.project());

    store.open(createProject("otro"));
    EXPECT_TRUE(store.past().empty());
    EXPECT_TRUE(store.future().empty());
    EXPECT_FALSE(store.selectedId());
    EXPECT_EQ(store.playhead(), 0);
    EXPECT_FALSE(store.playing());
    EXPECT_FALSE(store.dirty());
}

TEST_F(StoreTest, ObserversHearOnlyRealReplacements) {
    store.select("a");
    store.select("a");
    store.setPlayhead(0.2); // rounds to the current 0
    store.setPlaying(false);
    store.undo(); // nothing to undo
    // Only the first select changes anything. The repeat, the rounded playhead, the unchanged
    // playing flag and the empty undo stay silent.
    EXPECT_EQ(notified, 1);
}

// A subscription tells its observer until it goes, is reset or is moved
// away from, and may outlive its store.
TEST(StoreSubscription, TellsUntilItGoesAndMayOutliveTheStore) {
    // Declared outside the block so that it is still alive when the store is destroyed.
    StoreSubscription outliving;
    int told = 0;
    {
        EditorStore store;
        store.open(sampleProject());
        StoreSubscription first = store.subscribe([&] { ++told; });
        // Each playhead value differs from the last, since setting the same one again would notify
        // nobody.
        store.setPlayhead(1e6);
        EXPECT_EQ(told, 1);
        // The registration moves along with the object, so the next change adds one, not two or
        // none.
        outliving = std::move(first);
        store.setPlayhead(2e6);
        EXPECT_EQ(told, 2);
        {
            const StoreSubscription scoped = store.subscribe([&] { told += 10; });
            store.setPlayhead(3e6);
            // Both observers hear this change: 2 + 1 + 10.
            EXPECT_EQ(told, 13);
        }
        store.setPlayhead(4e6);
        EXPECT_EQ(told, 14);
    }
    outliving.reset(); // its store is gone
    EXPECT_EQ(told, 14);
}
