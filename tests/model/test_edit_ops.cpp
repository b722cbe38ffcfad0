/*
 * Exercises the timeline editing operations on small projects built in memory: splitting,
 * deleting, trimming, speed changes, duplicating, placing, reordering, freezing and detaching
 * audio. A typical test fills tracks through the fixture, runs one operation by item id, then
 * reads back ids, starts and item fields. Many also copy the project first, because a copy shares
 * its nodes with the original and so reveals which tracks and items an operation wrote. That copy
 * must be taken after the setup and before the edit, or the setup's own writes would count. Tables
 * of cases cover the numeric limits, and the closing layout tests run many operations against one
 * shared arrangement.
 */
#include "edit_ops.h"
#include "factories.h"
#include "finders.h"
#include "item_time.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace ruvo {
namespace {

// Micros holds fractions, so 1.5 * sec is exact and 10 * sec / 3 keeps its part of a microsecond.
// The trim tests depend on this.
constexpr Micros sec = kSecond;

// A project with a 10 s video and an image, and the tracks main, overlay and
// text. Items are added before a test takes its `before` copy, so that every
// node is shared with it and any write() shows as a lost identity.
class EditOpsTest : public ::testing::Test {
  protected:
    // These are plain indexes into project.tracks, and no test looks these three tracks up by
    // kind. If the initial track order changes, the constants must change with it.
    static constexpr std::size_t mainTrack = 0;
    static constexpr std::size_t overlayTrack = 1;
    static constexpr std::size_t textTrack = 2;

    // Runs after the member initialisers at the end of the class, so the project and its two
    // assets already exist. Creating the overlay track here also keeps its creation out of the
    // node comparisons.
    EditOpsTest() { getOrCreateOverlayTrack(project); }

    // Called from member initialisers, so it may touch only members declared before its callers.
    // An empty duration means the source has no end, which is how the image differs from the video
    // in the trim tests.
    std::string addAsset(std::string kind, std::optional<Micros> duration) {
        MediaAsset asset;
        asset.id = newId();
        asset.kind = std::move(kind);
        asset.durationUs = duration;
        // The list stores pairs of id and asset, so the id is given twice. The asset is copied,
        // which leaves asset.id intact for the return.
        project.media.write().emplace_back(asset.id, asset);
        return asset.id;
    }

    // Builds an item without adding it to a track. The media lookup is dereferenced unchecked, so
    // mediaId must belong to an asset of the project; a test that wants an unknown id sets it on
    // the finished item.
    MediaItem clip(Micros start, Micros duration, const std::string& mediaId) const {
        MediaItem item = createMediaItem(*findMedia(project, mediaId));
        item.start = start;
        item.duration = duration;
        return item;
    }
    MediaItem clip(Micros start, Micros duration) const { return clip(start, duration, video); }

    // Appends the item as given; the main track is packed.
    std::string add(std::size_t track, Item item) {
        // The id has to be copied out before the item is moved into the track.
        std::string id = itemId(item);
        Track& target = project.tracks[track].write();
        target.items.emplace_back(std::move(item));
        // Packing replaces the start the caller gave, which is why clips for the main track are
        // mostly built with start 0. On other tracks items stay where they are put, even out of
        // order.
        if (isMainTrack(target)) packMainTrack(target);
        return id;
    }

    // An unknown id makes value() throw, so a test that lost an item fails instead of reading
    // nothing. Fetch the item again after an edit, since a write may have put a new node in its
    // place.
    const Item& item(std::string_view id) const { return *findItem(project, id).value().item; }
    // Throws if the item is a text, because std::get accepts only the alternative the variant
    // holds.
    const MediaItem& media(std::string_view id) const { return std::get<MediaItem>(item(id)); }

    // Ids come in array order, which is not necessarily start order: off the main track, add()
    // appends without sorting.
    std::vector<std::string> idsOn(std::size_t track) const {
        std::vector<std::string> ids;
        for (const auto& x : project.tracks[track]->items)
            ids.push_back(itemId(*x));
        return ids;
    }
    std::vector<Micros> startsOn(std::size_t track) const {
        std::vector<Micros> starts;
        for (const auto& x : project.tracks[track]->items)
            starts.push_back(itemStart(*x));
        return starts;
    }

    // Must stay declared before the two assets. Members are initialised in declaration order, and
    // addAsset() writes into this project.
    Project project = createProject("Prueba");
    std::string video = addAsset("video", 10 * sec);
    std::string image = addAsset("image", std::nullopt);
};

// Every node of `after` is the very node of `before`: nothing was written.
void expectUntouched(const Project& before, const Project& after) {
    // Compares identity, not value: an operation that rewrites a node with equal contents still
    // fails here.
    EXPECT_TRUE(after.media.same(before.media));
    // Stops this helper before the loop could index past the end of the shorter list. An ASSERT
    // returns from the helper only, so the calling test goes on.
    ASSERT_EQ(after.tracks.size(), before.tracks.size());
    for (std::size_t i = 0; i < before.tracks.size(); ++i)
        EXPECT_TRUE(after.tracks[i].same(before.tracks[i])) << "track " << i;
}

// Compares by position, so it suits items whose index did not change. Where an insertion or
// removal shifts the index, the tests compare the two positions by hand.
bool sameItem(const Project& before, const Project& after, std::size_t track, std::size_t index) {
    return after.tracks[track]->items[index].same(before.tracks[track]->items[index]);
}

TEST_F(EditOpsTest, PackLaysItemsEndToEndAndWritesOnlyMovedOnes) {
    // On the overlay track add() leaves the starts as given.
    add(overlayTrack, clip(0, 2 * sec));
    add(overlayTrack, clip(2 * sec, 3 * sec));
    // The first two clips already touch, at 0-2 s and 2-5 s. This one sits at 9 s and has to close
    // up to 5 s, so it is the one item whose node may change.
    const auto c = add(overlayTrack, clip(9 * sec, 1 * sec));
    const Project before = project;

    // Works on whatever track it is handed, here the overlay. Calling write() already gives up the
    // shared track node, so the checks below look at items and not at the track.
    packMainTrack(project.tracks[overlayTrack].write());

    EXPECT_EQ(startsOn(overlayTrack), (std::vector<Micros>{0, 2 * sec, 5 * sec}));
    EXPECT_TRUE(sameItem(before, project, overlayTrack, 0));
    EXPECT_TRUE(sameItem(before, project, overlayTrack, 1));
    EXPECT_FALSE(sameItem(before, project, overlayTrack, 2));
    EXPECT_EQ(media(c).duration, 1 * sec);
}

// --- split ---------------------------------------------------------------

struct SplitCase {
    // Measured from the start of the item, not of the timeline. The test adds the item's start of
    // 1 s before it calls splitItem().
    Micros offset;
    std::optional<std::pair<Micros, Micros>> halves; // nothing: refused
};

class SplitOffsets : public EditOpsTest, public ::testing::WithParamInterface<SplitCase> {};

// A cut is accepted only if both parts are at least 100000 µs long. A refused cut returns nothing
// and must leave the project's nodes as they were.
TEST_P(SplitOffsets, KeepsBothHalvesAtLeastMinimumLong) {
    const auto id = add(overlayTrack, clip(1 * sec, 5 * sec));
    const Project before = project;

    // The cut is given in timeline time. The item starts at 1 s, not 0, so that code treating the
    // time as an offset into the item would fail.
    const auto right = splitItem(project, id, 1 * sec + GetParam().offset);

    if (!GetParam().halves) {
        EXPECT_FALSE(right);
        expectUntouched(before, project);
        return;
    }
    ASSERT_TRUE(right);
    // The left half keeps the original id, and the new item follows it directly in the array.
    EXPECT_EQ(idsOn(overlayTrack), (std::vector<std::string>{id, *right}));
    EXPECT_EQ(media(id).duration, GetParam().halves->first);
    EXPECT_EQ(media(*right).start, 1 * sec + GetParam().offset);
    EXPECT_EQ(media(*right).duration, GetParam().halves->second);
}

// The clip is 5 s long, so offsets from 100000 to 4900000 are allowed, both ends included. At
// 99999 the left part would be too short; at 4900001 the right part would be left with 99999.
INSTANTIATE_TEST_SUITE_P(EditOps, SplitOffsets,
                         ::testing::Values(SplitCase{100000, std::pair{100000.0, 4900000.0}},
                                           SplitCase{99999, {}},
                                           SplitCase{4900000, std::pair{4900000.0, 100000.0}},
                                           SplitCase{4900001, {}},
                                           SplitCase{2 * sec, std::pair{2 * sec, 3 * sec}}));

struct SplitSourceCase {
    double rate;
    bool freeze;
    Micros in;
    Micros offset;
    // Expected source position of the right half: in plus offset times rate, rounded to a whole
    // microsecond.
    Micros rightIn;
};

class SplitSource : public EditOpsTest, public ::testing::WithParamInterface<SplitSourceCase> {};

// Playback speed scales the distance into the source. The left half must keep its own in, since
// only its end moves.
TEST_P(SplitSource, RightHalfStartsWhereTheCutFallsInTheSource) {
    const auto& c = GetParam();
    MediaItem item = clip(0, 4 * sec);
    item.in = c.in;
    item.speed.rate = c.rate;
    // Set only for the frozen case, so the other cases run with the value a new item has.
    if (c.freeze) item.freeze = true;
    const auto id = add(overlayTrack, item);

    const auto right = splitItem(project, id, c.offset);

    ASSERT_TRUE(right);
    EXPECT_EQ(media(*right).in, c.rightIn);
    EXPECT_EQ(media(id).in, c.in);
}

// At rate 2, a cut 1.5 s into a clip with in at 1 s lands at 1 + 1.5 * 2 = 4 s of the source. The
// last case shows that a frozen clip has its in advanced as well, from 1 s to 2 s.
INSTANTIATE_TEST_SUITE_P(EditOps, SplitSource,
                         ::testing::Values(SplitSourceCase{1, false, 0, 2 * sec, 2 * sec},
                                           SplitSourceCase{2, false, 1 * sec, 1.5 * sec, 4 * sec},
                                           // 499999.5 rounds half up
                                           SplitSourceCase{1.5, false, 0, 333333, 500000},
                                           SplitSourceCase{1, true, 1 * sec, 1 * sec, 2 * sec}));

// Looks tied to one end of the clip go to the half that has that end, so nothing animates or
// blends at the cut itself. A look left on both halves would play twice.
TEST_F(EditOpsTest, SplitGivesEntryToLeftAndExitAndTransitionToRight) {
    MediaItem item = clip(0, 4 * sec);
    item.animIn = TimedLook{"fade", 500000, {}};
    item.animOut = TimedLook{"zoomIn", 400000, {}};
    item.transitionOut = TimedLook{"dissolve", 300000, {}};
    item.fadeIn = 200000;
    item.fadeOut = 100000;
    item.filter = Filter{"warm", 0.5, {}};
    const auto id = add(mainTrack, item);

    const auto right = splitItem(project, id, 1 * sec);

    ASSERT_TRUE(right);
    const MediaItem& l = media(id);
    const MediaItem& r = media(*right);
    EXPECT_TRUE(l.animIn);
    EXPECT_FALSE(l.animOut);
    EXPECT_FALSE(l.transitionOut);
    EXPECT_FALSE(r.animIn);
    EXPECT_EQ(r.animOut, item.animOut);
    EXPECT_EQ(r.transitionOut, item.transitionOut);
    // Fades and the filter are copied to both halves, unlike the animations above. The values
    // match the original exactly and are not scaled to the shorter durations.
    for (const MediaItem* half : {&l, &r}) {
        EXPECT_EQ(half->fadeIn, 200000);
        EXPECT_EQ(half->fadeOut, 100000);
        EXPECT_EQ(half->filter, item.filter);
    }
}

// The cut at 1 s divides neither the text nor the word list. Both halves carry the same words with
// unchanged times, and only the animations are shared out as for media clips.
TEST_F(EditOpsTest, SplitTextKeepsTextAndWordsOnBothHalves) {
    TextItem text = createTextItem("hola mundo", 0, 2 * sec);
    text.words = std::vector<Word>{{"hola", 0, 500000, {}}, {"mundo", 600000, 1500000, {}}};
    text.animIn = TimedLook{"type", 500000, {}};
    text.animOut = TimedLook{"fade", 500000, {}};
    const auto id = add(textTrack, text);

    const auto right = splitItem(project, id, 1 * sec);

    ASSERT_TRUE(right);
    const auto& l = std::get<TextItem>(item(id));
    const auto& r = std::get<TextItem>(item(*right));
    EXPECT_EQ(l.text, "hola mundo");
    EXPECT_EQ(r.text, "hola mundo");
    EXPECT_EQ(l.words, text.words);
    EXPECT_EQ(r.words, text.words);
    EXPECT_TRUE(l.animIn && !l.animOut);
    EXPECT_TRUE(!r.animIn && r.animOut);
}

// After packing, the clips lie at 0-2 s, 2-6 s and 6-7 s. Cutting the middle one at 3 s gives 2-3
// s and 3-6 s, so the last clip still starts at 6 s.
TEST_F(EditOpsTest, SplitOnMainKeepsEarlierItemsAndOtherTracks) {
    add(mainTrack, clip(0, 2 * sec));
    const auto b = add(mainTrack, clip(0, 4 * sec));
    const auto c = add(mainTrack, clip(0, 1 * sec));
    add(overlayTrack, clip(0, 1 * sec));
    const Project before = project;

    const auto right = splitItem(project, b, 3 * sec);

    ASSERT_TRUE(right);
    EXPECT_EQ(startsOn(mainTrack), (std::vector<Micros>{0, 2 * sec, 3 * sec, 6 * sec}));
    EXPECT_EQ(idsOn(mainTrack)[2], *right);
    EXPECT_EQ(idsOn(mainTrack)[3], c);
    // The first clip lies before the cut and does not move, so its node must survive even though
    // the track itself was written.
    EXPECT_TRUE(sameItem(before, project, mainTrack, 0));
    EXPECT_TRUE(project.tracks[overlayTrack].same(before.tracks[overlayTrack]));
    EXPECT_TRUE(project.tracks[textTrack].same(before.tracks[textTrack]));
}

// --- delete --------------------------------------------------------------

TEST_F(EditOpsTest, DeletingFirstMainItemMovesTheOthersLeft) {
    const auto a = add(mainTrack, clip(0, 2 * sec));
    const auto b = add(mainTrack, clip(0, 3 * sec));
    const auto c = add(mainTrack, clip(0, 1 * sec));

    // The main track stays packed: with the first 2 s gone, the second clip moves from 2 s to 0
    // and the third from 5 s to 3 s.
    deleteItem(project, a);

    EXPECT_EQ(idsOn(mainTrack), (std::vector<std::string>{b, c}));
    EXPECT_EQ(startsOn(mainTrack), (std::vector<Micros>{0, 3 * sec}));
}

// Only the main track closes gaps. Here the outer clips stay at 1 s and 6 s and keep their nodes.
TEST_F(EditOpsTest, DeletingOffMainLeavesTheGapAndTheOtherItems) {
    add(overlayTrack, clip(1 * sec, 1 * sec));
    const auto y = add(overlayTrack, clip(3 * sec, 1 * sec));
    add(overlayTrack, clip(6 * sec, 1 * sec));
    const Project before = project;

    deleteItem(project, y);

    EXPECT_EQ(startsOn(overlayTrack), (std::vector<Micros>{1 * sec, 6 * sec}));
    EXPECT_TRUE(sameItem(before, project, overlayTrack, 0));
    // The removal shifted the last clip from index 2 to index 1, so sameItem() cannot be used for
    // it.
    EXPECT_TRUE(project.tracks[overlayTrack]->items[1].same(before.tracks[overlayTrack]->items[2]));
}

// The emptied track has to remain, because adding a text or a sticker needs an existing text track
// and does nothing without one.
TEST_F(EditOpsTest, DeletingTheLastItemOfATrackKeepsTheTrack) {
    const auto text = add(textTrack, createTextItem("hola", 1 * sec));
    add(mainTrack, clip(0, 1 * sec));
    const Project before = project;

    deleteItem(project, text);

    ASSERT_EQ(project.tracks.size(), before.tracks.size());
    EXPECT_TRUE(project.tracks[textTrack]->items.empty());
    EXPECT_TRUE(project.tracks[mainTrack].same(before.tracks[mainTrack]));
}

// --- trim ----------------------------------------------------------------

enum class Kind { Video, Image, Text };

struct TrimCase {
    // Becomes part of the generated test name, so it must be unique in the table and made of
    // letters, digits or underscores.
    const char* name;
    bool onMain;
    Kind kind;
    // State of the item before the trim. On the main track packing decides the start, whatever is
    // given here.
    Micros start, in, duration;
    double rate;
    TrimEdge edge;
    // Signed movement of the chosen edge in timeline time. Negative moves it left, which lengthens
    // the item at its left edge and shortens it at its right edge.
    Micros delta;
    Micros wantStart, wantIn, wantDuration;
};

class Trim : public EditOpsTest, public ::testing::WithParamInterface<TrimCase> {};

// A trim that asks for too much is cut down to the nearest bound, not refused. The bounds are the
// minimum length of 100000, the start and end of the source, and for a text the start of the
// timeline.
TEST_P(Trim, ClampsToMinimumSourceAndTimeline) {
    const auto& c = GetParam();
    // The main track takes precedence over the kind; otherwise texts and media go to their own
    // tracks.
    const std::size_t track = c.onMain               ? mainTrack
                              : c.kind == Kind::Text ? textTrack
                                                     : overlayTrack;
    std::string id;
    if (c.kind == Kind::Text) {
        id = add(track, createTextItem("hola", c.start, c.duration));
    } else {
        MediaItem item = clip(c.start, c.duration, c.kind == Kind::Video ? video : image);
        item.in = c.in;
        item.speed.rate = c.rate;
        id = add(track, item);
    }

    trimItem(project, id, c.edge, c.delta);

    // Exact comparisons: the source clamps must keep their unrounded doubles.
    EXPECT_EQ(itemStart(item(id)), c.wantStart);
    // Because doubles are compared exactly, the rate 3 case spells its duration as 2 s + (10 s / 3
    // - 2 s), a clamped delta added to the old length. Simplifying that to 10 s / 3 could change
    // the last bit.
    EXPECT_EQ(itemDuration(item(id)), c.wantDuration);
    // A text has no source position, and media() would throw for it.
    if (c.kind != Kind::Text) {
        EXPECT_EQ(media(id).in, c.wantIn);
    }
}

// Far longer than the 10 s video, so a right trim by this much is stopped by the source end, or
// applied in full where there is none.
constexpr Micros hour = 3600 * sec;

// In the first case in is 2 s, so the left edge can go back 2 s of the 10 asked: start 3 s, in 0,
// duration 5 s. On the main track the duration grows alike but packing holds the start.
// LeftLeavesMinimum stops after 2.9 s, leaving 100000. At rate 2 a 1 s trim uses 2 s of source.
// RightVideoStopsAtFileEnd has 10 - 2 = 8 s of source from in, hence 8 s.
INSTANTIATE_TEST_SUITE_P(
    EditOps, Trim,
    ::testing::Values(TrimCase{"LeftFreeStopsAtSourceStart", false, Kind::Video, 5 * sec, 2 * sec,
                               3 * sec, 1, TrimEdge::Left, -10 * sec, 3 * sec, 0, 5 * sec},
                      TrimCase{"LeftMainStopsAtSourceStart", true, Kind::Video, 0, 2 * sec, 3 * sec,
                               1, TrimEdge::Left, -10 * sec, 0, 0, 5 * sec},
                      TrimCase{"LeftTextStopsAtTimelineStart", false, Kind::Text, 1 * sec, 0,
                               3 * sec, 1, TrimEdge::Left, -10 * sec, 0, 0, 4 * sec},
                      TrimCase{"LeftImageCannotShowBeforeItsStart", false, Kind::Image, 1 * sec, 0,
                               3 * sec, 1, TrimEdge::Left, -10 * sec, 1 * sec, 0, 3 * sec},
                      TrimCase{"LeftLeavesMinimum", false, Kind::Video, 5 * sec, 2 * sec, 3 * sec,
                               1, TrimEdge::Left, 10 * sec, 7900000, 4900000, 100000},
                      TrimCase{"LeftAtRateTwoMovesSourceTwice", false, Kind::Video, 5 * sec,
                               2 * sec, 3 * sec, 2, TrimEdge::Left, 1 * sec, 6 * sec, 4 * sec,
                               2 * sec},
                      TrimCase{"RightLeavesMinimum", false, Kind::Video, 5 * sec, 2 * sec, 3 * sec,
                               1, TrimEdge::Right, -10 * sec, 5 * sec, 2 * sec, 100000},
                      TrimCase{"RightVideoStopsAtFileEnd", false, Kind::Video, 5 * sec, 2 * sec,
                               3 * sec, 1, TrimEdge::Right, hour, 5 * sec, 2 * sec, 8 * sec},
                      TrimCase{"RightImageAppliesInFull", false, Kind::Image, 5 * sec, 0, 3 * sec,
                               1, TrimEdge::Right, hour, 5 * sec, 0, 3 * sec + hour},
                      TrimCase{"RightTextAppliesInFull", false, Kind::Text, 5 * sec, 0, 3 * sec, 1,
                               TrimEdge::Right, hour, 5 * sec, 0, 3 * sec + hour},
                      // At rates 1.5 and 3 the source bound is a fraction of a microsecond.
                      TrimCase{"LeftAtRateOneAndAHalfKeepsFraction", false, Kind::Video, 5 * sec,
                               1 * sec, 2 * sec, 1.5, TrimEdge::Left, -10 * sec,
                               5 * sec - 1 * sec / 1.5, 0, 2 * sec + 1 * sec / 1.5},
                      TrimCase{"RightAtRateThreeKeepsFraction", false, Kind::Video, 0, 0, 2 * sec,
                               3, TrimEdge::Right, hour, 0, 0, 2 * sec + (10 * sec / 3 - 2 * sec)}),
    [](const auto& info) { return std::string(info.param.name); });

// Makes sure the fractional cases of the table do test fractions. If the bound were rounded, the
// duration would be 3333333 and equal its own rounding; the kept value is about 3333333.33.
TEST_F(EditOpsTest, FractionalTrimBoundsAreNotWholeMicroseconds) {
    MediaItem item = clip(0, 2 * sec);
    item.speed.rate = 3;
    const auto id = add(overlayTrack, item);

    trimItem(project, id, TrimEdge::Right, hour);

    EXPECT_NE(media(id).duration, roundHalfUp(media(id).duration));
    // A tolerance is needed because this quotient is not computed by the same steps as the trimmed
    // duration.
    EXPECT_NEAR(media(id).duration, 10 * sec / 3, 1e-6);
}

// The middle clip starts at 4 s and has 2 s of source before its in. It grows from 3 s to 5 s but
// stays at 4 s, so the extra length pushes the last clip from 7 s to 9 s.
TEST_F(EditOpsTest, LeftTrimOnMainKeepsPlaceAndMovesLaterClips) {
    const auto a = add(mainTrack, clip(0, 4 * sec));
    MediaItem middle = clip(0, 3 * sec);
    middle.in = 2 * sec;
    const auto b = add(mainTrack, middle);
    const auto c = add(mainTrack, clip(0, 1 * sec));
    const Project before = project;

    trimItem(project, b, TrimEdge::Left, -10 * sec);

    EXPECT_EQ(idsOn(mainTrack), (std::vector<std::string>{a, b, c}));
    EXPECT_EQ(startsOn(mainTrack), (std::vector<Micros>{0, 4 * sec, 9 * sec}));
    EXPECT_EQ(media(b).in, 0);
    EXPECT_TRUE(sameItem(before, project, mainTrack, 0));
    EXPECT_TRUE(project.tracks[overlayTrack].same(before.tracks[overlayTrack]));
}

// --- speed ---------------------------------------------------------------

struct SpeedCase {
    Micros duration;
    double rate;
    double newRate;
    // The source span, duration times old rate, divided by the new rate, then rounded and raised
    // to the minimum of 100000 if shorter.
    Micros wantDuration;
};

class Speed : public EditOpsTest, public ::testing::WithParamInterface<SpeedCase> {};

// A speed change alters how long the same piece of source takes to play. The start and in stay
// fixed, so the end of the item is what moves.
TEST_P(Speed, KeepsSourceSpanAndIn) {
    const auto& c = GetParam();
    MediaItem item = clip(1 * sec, c.duration);
    item.in = 500000;
    item.speed.rate = c.rate;
    const auto id = add(overlayTrack, item);

    setItemSpeed(project, id, c.newRate);

    EXPECT_EQ(media(id).duration, c.wantDuration);
    EXPECT_EQ(media(id).speed.rate, c.newRate);
    EXPECT_EQ(media(id).speed.kind, "constant");
    EXPECT_EQ(media(id).in, 500000);
    EXPECT_EQ(media(id).start, 1 * sec);
}

// Two seconds of source result from 1 s at rate 2, and at rate 0.5 they last 4 s. A 20000 clip
// slowed to 0.25 would last 80000 and is raised to 100000. One second at rate 1.5 gives 666666.67,
// rounded to 666667.
INSTANTIATE_TEST_SUITE_P(
    EditOps, Speed,
    ::testing::Values(SpeedCase{4 * sec, 1, 2, 2 * sec}, SpeedCase{20000, 1, 0.25, 100000},
                      SpeedCase{3 * sec, 2, 3, 2 * sec}, SpeedCase{1 * sec, 1, 3, 333333},
                      SpeedCase{1 * sec, 1, 1.5, 666667}, SpeedCase{1 * sec, 2, 0.5, 4 * sec}));

TEST_F(EditOpsTest, SpeedOnMainPacksLaterClips) {
    const auto a = add(mainTrack, clip(0, 4 * sec));
    add(mainTrack, clip(0, 1 * sec));

    // The first clip shrinks from 4 s to 2 s, and the next one must follow to 2 s to keep the
    // track packed.
    setItemSpeed(project, a, 2);

    EXPECT_EQ(startsOn(mainTrack), (std::vector<Micros>{0, 2 * sec}));
}

TEST_F(EditOpsTest, SpeedOffMainSortsTheTrackKeepingEqualStartsInOrder) {
    // Enough equal starts that an unstable sort would show.
    std::vector<std::string> equal;
    // Common std::sort implementations handle short ranges by insertion sort, which keeps equal
    // elements in order, so a handful of clips would hide the difference.
    for (int i = 0; i < 40; ++i)
        equal.push_back(add(overlayTrack, clip(1 * sec, 1 * sec)));
    // Starts before the others but is appended last, so the track is out of order until the
    // operation sorts it.
    const auto early = add(overlayTrack, clip(0, 1 * sec));

    // Changing the speed does not move the item's start, so it remains the first of the equal
    // ones.
    setItemSpeed(project, equal[0], 2);

    std::vector<std::string> want = {early};
    want.insert(want.end(), equal.begin(), equal.end());
    EXPECT_EQ(idsOn(overlayTrack), want);
}

// --- duplicate -----------------------------------------------------------

TEST_F(EditOpsTest, DuplicateOffMainPushesFollowingItemsOnlyAsFarAsNeeded) {
    add(overlayTrack, clip(0, 1 * sec));
    MediaItem middle = clip(1 * sec, 2 * sec);
    middle.filter = Filter{"noir", 0.8, {}};
    middle.effects = {Effect{"vhs", Json::object(), {}}};
    const auto b = add(overlayTrack, middle);
    const auto c = add(overlayTrack, clip(3 * sec, 1 * sec));
    add(overlayTrack, clip(6 * sec, 1 * sec));
    const Project before = project;

    // The copy takes 3-5 s, right after its source. The clip at 3 s is pushed to 5-6 s, and the
    // one at 6 s then just touches it and stays, so the gap absorbs the rest of the push.
    const auto copy = duplicateItem(project, b);

    ASSERT_TRUE(copy);
    EXPECT_EQ(idsOn(overlayTrack)[2], *copy);
    EXPECT_EQ(idsOn(overlayTrack)[3], c);
    EXPECT_EQ(startsOn(overlayTrack), (std::vector<Micros>{0, 1 * sec, 3 * sec, 5 * sec, 6 * sec}));
    // Comparing the whole item proves that the filter, the effects and the other fields came
    // along, and that id and start are all that differs.
    MediaItem expected = middle;
    expected.id = *copy;
    expected.start = 3 * sec;
    EXPECT_EQ(media(*copy), expected);
    EXPECT_TRUE(sameItem(before, project, overlayTrack, 0));
    EXPECT_TRUE(sameItem(before, project, overlayTrack, 1));
    // The last clip moved from index 3 to index 4 because of the copy, yet its start did not
    // change and neither may its node.
    EXPECT_TRUE(project.tracks[overlayTrack]->items[4].same(before.tracks[overlayTrack]->items[3]));
}

TEST_F(EditOpsTest, DuplicateOnMainMovesLaterClipsByTheCopy) {
    add(mainTrack, clip(0, 2 * sec));
    const auto b = add(mainTrack, clip(0, 3 * sec));
    add(mainTrack, clip(0, 1 * sec));

    // The main track has no gap to absorb the copy. The 3 s copy starts at 5 s, and the last clip
    // moves from 5 s to 8 s.
    const auto copy = duplicateItem(project, b);

    ASSERT_TRUE(copy);
    EXPECT_EQ(idsOn(mainTrack)[2], *copy);
    EXPECT_EQ(startsOn(mainTrack), (std::vector<Micros>{0, 2 * sec, 5 * sec, 8 * sec}));
}

// --- insert on main ------------------------------------------------------

struct InsertCase {
    Micros t;
    // Position of the first inserted item, counted among the two existing clips.
    std::size_t index;
};

class InsertOnMain : public EditOpsTest, public ::testing::WithParamInterface<InsertCase> {};

TEST_P(InsertOnMain, GoesBeforeTheFirstClipWhoseMidpointIsAfterT) {
    // Elements of a braced list are evaluated left to right, so the 2 s clip is added first and
    // lies before the 4 s one.
    std::vector<std::string> want = {add(mainTrack, clip(0, 2 * sec)),
                                     add(mainTrack, clip(0, 4 * sec))};
    const MediaItem x = clip(0, 1 * sec, image);
    const MediaItem y = clip(0, 1 * sec);
    const auto at = want.begin() + static_cast<std::ptrdiff_t>(GetParam().index);
    // Several items go in as one block and keep the order in which they were given.
    want.insert(at, {x.id, y.id});

    insertOnMainTrack(project, {x, y}, GetParam().t);

    EXPECT_EQ(idsOn(mainTrack), want);
    const auto starts = startsOn(mainTrack);
    // Checks that the track is packed by comparing each start with the end before it, which works
    // for every insertion point without a table of starts.
    for (std::size_t i = 1; i < starts.size(); ++i)
        EXPECT_EQ(starts[i], itemEnd(*project.tracks[mainTrack]->items[i - 1]));
}

// Midpoints are at 1 s and 4 s; a time exactly on one inserts after that clip.
INSTANTIATE_TEST_SUITE_P(EditOps, InsertOnMain,
                         ::testing::Values(InsertCase{-1 * sec, 0}, InsertCase{999999, 0},
                                           InsertCase{1 * sec, 1}, InsertCase{3999999, 1},
                                           InsertCase{4 * sec, 2}, InsertCase{100 * sec, 2}));

// --- free placement ------------------------------------------------------

struct PlaceCase {
    // Length of the placed item; it decides whether the gap between the two clips is wide enough.
    Micros duration;
    Micros t;
    Micros wantStart;
};

class PlaceOnFree : public EditOpsTest, public ::testing::WithParamInterface<PlaceCase> {};

// The clips occupy 0-2 s and 2.5-4 s. An overlapping item moves to the end of what it hits, and is
// tested again there, until it fits. It never searches to the left.
TEST_P(PlaceOnFree, SweepsRightPastOverlappedItems) {
    add(overlayTrack, clip(0, 2 * sec));
    add(overlayTrack, clip(2.5 * sec, 1.5 * sec));
    // The start given here has no effect; the time passed to placeOnFreeTrack() decides.
    const MediaItem placed = clip(0, GetParam().duration);

    placeOnFreeTrack(project.tracks[overlayTrack].write(), placed, GetParam().t);

    EXPECT_EQ(media(placed.id).start, GetParam().wantStart);
    const auto starts = startsOn(overlayTrack);
    EXPECT_TRUE(std::is_sorted(starts.begin(), starts.end()));
    EXPECT_EQ(starts.size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(EditOps, PlaceOnFree,
                         ::testing::Values(PlaceCase{2 * sec, 1 * sec, 4 * sec},
                                           PlaceCase{2 * sec, -5 * sec, 4 * sec},
                                           PlaceCase{0.5 * sec, 2 * sec, 2 * sec},
                                           PlaceCase{0.5 * sec, 1800000, 2 * sec},
                                           PlaceCase{0.5 * sec, 2100000, 4 * sec},
                                           PlaceCase{1 * sec, 4.5 * sec, 4.5 * sec}));

TEST_F(EditOpsTest, PlacingAnItemOfTheTrackMovesItInsteadOfAddingIt) {
    const auto x = add(overlayTrack, clip(0, 2 * sec));
    const auto y = add(overlayTrack, clip(2.5 * sec, 1.5 * sec));
    const auto z = add(overlayTrack, clip(6 * sec, 1 * sec));
    const Project before = project;

    // The id is already on the track, so the item is moved and not added again. From 1 s it is
    // pushed to 2 s by the first clip, then to 4 s by the second.
    placeOnFreeTrack(project.tracks[overlayTrack].write(), item(z), 1 * sec);

    EXPECT_EQ(idsOn(overlayTrack), (std::vector<std::string>{x, y, z}));
    EXPECT_EQ(media(z).start, 4 * sec);
    EXPECT_TRUE(sameItem(before, project, overlayTrack, 0));
    EXPECT_TRUE(sameItem(before, project, overlayTrack, 1));
}

TEST_F(EditOpsTest, PlacingAnItemWhereItAlreadyIsKeepsItsNode) {
    add(overlayTrack, clip(0, 2 * sec));
    const auto y = add(overlayTrack, clip(3 * sec, 1 * sec));
    const Project before = project;

    // An item must not count as an obstacle to itself, or this one would be pushed from 3 s to 4
    // s. The start is unchanged, so its node stays, although write() gave up the shared track
    // node.
    placeOnFreeTrack(project.tracks[overlayTrack].write(), item(y), 3 * sec);

    EXPECT_TRUE(sameItem(before, project, overlayTrack, 1));
}

// --- move between neighbours --------------------------------------------

struct MoveCase {
    Micros duration;
    Micros t;
    Micros wantStart;
};

class MoveBetween : public EditOpsTest, public ::testing::WithParamInterface<MoveCase> {};

// The allowed starts run from the end of the left neighbour to the start of the right one minus
// the item's own length. The item cannot jump over a neighbour, so its index stays 1.
TEST_P(MoveBetween, StaysInTheGapAndKeepsArrayOrder) {
    add(overlayTrack, clip(1 * sec, 1 * sec));
    const auto moved = add(overlayTrack, clip(2 * sec, GetParam().duration));
    add(overlayTrack, clip(3 * sec, 1 * sec));

    moveBetweenNeighbours(project, moved, GetParam().t);

    EXPECT_EQ(media(moved).start, GetParam().wantStart);
    EXPECT_EQ(idsOn(overlayTrack)[1], moved);
}

// Neighbours at 1-2 s and 3-4 s; a 2 s item does not fit and sits at 2 s.
INSTANTIATE_TEST_SUITE_P(EditOps, MoveBetween,
                         ::testing::Values(MoveCase{0.5 * sec, 10 * sec, 2.5 * sec},
                                           MoveCase{0.5 * sec, 0, 2 * sec},
                                           MoveCase{0.5 * sec, 2200000, 2200000},
                                           MoveCase{0.5 * sec, 2300000.4, 2300000},
                                           MoveCase{0.5 * sec, 2300000.5, 2300001},
                                           MoveCase{2 * sec, 10 * sec, 2 * sec},
                                           MoveCase{2 * sec, 0, 2 * sec}));

TEST_F(EditOpsTest, MoveWithoutNeighboursIsBoundOnlyByZero) {
    const auto only = add(overlayTrack, clip(5 * sec, 1 * sec));

    // With no left neighbour the lower bound is 0, and with no right neighbour there is no upper
    // bound.
    moveBetweenNeighbours(project, only, -3 * sec);
    EXPECT_EQ(media(only).start, 0);
    moveBetweenNeighbours(project, only, 70 * sec);
    EXPECT_EQ(media(only).start, 70 * sec);
}

// --- reorder -------------------------------------------------------------

struct ReorderCase {
    char item;
    // Signed, so that the table can ask for places before the first clip.
    long index;
    std::string wantOrder;
};

class Reorder : public EditOpsTest, public ::testing::WithParamInterface<ReorderCase> {};

// The index is the place the item has in the finished order, as if it were first taken out and
// then put back. Moving A to 1 gives B A C.
TEST_P(Reorder, ClampsTheIndexAndPacks) {
    // The braced list is evaluated in order, so the clips are added as A, B and C.
    std::map<char, std::string> ids = {{'A', add(mainTrack, clip(0, 1 * sec))},
                                       {'B', add(mainTrack, clip(0, 2 * sec))},
                                       {'C', add(mainTrack, clip(0, 3 * sec))}};
    const Project before = project;

    reorderMainItem(project, ids[GetParam().item], GetParam().index);

    std::vector<std::string> want;
    for (char label : GetParam().wantOrder)
        want.push_back(ids[label]);
    EXPECT_EQ(idsOn(mainTrack), want);
    const auto starts = startsOn(mainTrack);
    EXPECT_EQ(starts[0], 0);
    for (std::size_t i = 1; i < starts.size(); ++i)
        EXPECT_EQ(starts[i], itemEnd(*project.tracks[mainTrack]->items[i - 1]));
    // A request that leaves the order as it was must not write, whether the index was already
    // right or became so by clamping.
    if (GetParam().wantOrder == "ABC") expectUntouched(before, project);
}

INSTANTIATE_TEST_SUITE_P(EditOps, Reorder,
                         ::testing::Values(ReorderCase{'A', -3, "ABC"}, ReorderCase{'A', 99, "BCA"},
                                           ReorderCase{'C', -3, "CAB"}, ReorderCase{'A', 1, "BAC"},
                                           ReorderCase{'C', 1, "ACB"}, ReorderCase{'C', 2, "ABC"}));

// --- freeze --------------------------------------------------------------

// Orders are written with A, B and C for the clips, R for the right part of a
// split and S for the still.
struct FreezeCase {
    // Timeline time of the wanted frame. Times outside the clip are allowed and are pulled to its
    // nearest end.
    Micros t;
    std::string wantOrder;
    std::vector<Micros> wantStarts;
    Micros wantIn;
};

class FreezeOnMain : public EditOpsTest, public ::testing::WithParamInterface<FreezeCase> {};

// The clip is split around the still if both parts would be long enough. Closer to an edge, the
// still goes before or after the whole clip, but it still shows the frame at the requested time.
TEST_P(FreezeOnMain, PlacesTheStillBeforeOrAfterTheFrame) {
    MediaItem first = clip(0, 5 * sec);
    first.in = 1 * sec;
    const auto a = add(mainTrack, first);
    const auto b = add(mainTrack, clip(0, 3 * sec));

    const auto still = freezeFrame(project, a, GetParam().t);

    ASSERT_TRUE(still);
    std::string order;
    // Letters are given by id, and any id not known beforehand is taken for the right part of a
    // split. The table thereby also shows whether a split took place.
    for (const auto& id : idsOn(mainTrack))
        order += id == a ? 'A' : id == b ? 'B' : id == *still ? 'S' : 'R';
    EXPECT_EQ(order, GetParam().wantOrder);
    EXPECT_EQ(startsOn(mainTrack), GetParam().wantStarts);
    EXPECT_EQ(media(*still).in, GetParam().wantIn);
    EXPECT_EQ(media(*still).duration, freezeLength);
}

// At 2 s the 5 s clip splits: A 0-2 s, still 2-5 s, rest 5-8 s, then B. The frame is in plus
// offset, 1 + 2 = 3 s. At 50000 the left part would be under the minimum of 100000, so the still
// goes first, with in at 1050000.
INSTANTIATE_TEST_SUITE_P(
    EditOps, FreezeOnMain,
    ::testing::Values(FreezeCase{-1 * sec, "SAB", {0, 3 * sec, 8 * sec}, 1 * sec},
                      FreezeCase{50000, "SAB", {0, 3 * sec, 8 * sec}, 1050000},
                      FreezeCase{2 * sec, "ASRB", {0, 2 * sec, 5 * sec, 8 * sec}, 3 * sec},
                      FreezeCase{4950000, "ASB", {0, 5 * sec, 8 * sec}, 5950000},
                      // Past the end the frame is the clip's last microsecond.
                      FreezeCase{20 * sec, "ASB", {0, 5 * sec, 8 * sec}, 1 * sec + 5 * sec - 1}));

class FreezeOffMain : public EditOpsTest, public ::testing::WithParamInterface<FreezeCase> {};

// Unlike duplicating, a freeze moves the following items by the still's full length even where a
// gap could absorb it: C goes from 10 s to 13 s.
TEST_P(FreezeOffMain, PushesEveryFollowingItemByTheLength) {
    const auto a = add(overlayTrack, clip(1 * sec, 3 * sec));
    const auto b = add(overlayTrack, clip(4 * sec, 1 * sec));
    const auto c = add(overlayTrack, clip(10 * sec, 1 * sec));

    const auto still = freezeFrame(project, a, GetParam().t);

    ASSERT_TRUE(still);
    std::string order;
    for (const auto& id : idsOn(overlayTrack))
        order += id == a ? 'A' : id == b ? 'B' : id == c ? 'C' : id == *still ? 'S' : 'R';
    EXPECT_EQ(order, GetParam().wantOrder);
    EXPECT_EQ(startsOn(overlayTrack), GetParam().wantStarts);
    EXPECT_EQ(media(*still).in, GetParam().wantIn);
}

// Clip A spans 1-4 s. A freeze at 2 s leaves it 1-2 s, the still takes 2-5 s, the rest 5-7 s, and
// B moves from 4 s to 7 s. Time 0 lies before the clip and becomes its start, so the still takes 1
// s and A moves to 4 s.
INSTANTIATE_TEST_SUITE_P(
    EditOps, FreezeOffMain,
    ::testing::Values(
        FreezeCase{2 * sec, "ASRBC", {1 * sec, 2 * sec, 5 * sec, 7 * sec, 13 * sec}, 1 * sec},
        FreezeCase{0, "SABC", {1 * sec, 4 * sec, 7 * sec, 13 * sec}, 0},
        FreezeCase{3950000, "ASBC", {1 * sec, 3950000, 7 * sec, 13 * sec}, 2950000}));

TEST_F(EditOpsTest, StillIsASilentFrozenCopyWithoutAnimations) {
    MediaItem item = clip(0, 4 * sec);
    item.in = 1 * sec;
    item.speed.rate = 2;
    item.volume = 0.8;
    item.flip = true;
    item.transform.scale = 1.5;
    item.filter = Filter{"vivid", 1, {}};
    // The adjustments are optional and must be given a value before one of them can be set through
    // the arrow.
    item.adjust = Adjust{};
    item.adjust->brightness = 0.2;
    item.effects = {Effect{"shake", Json::object(), {}}};
    item.animIn = TimedLook{"fade", 500000, {}};
    item.animOut = TimedLook{"fade", 500000, {}};
    item.transitionOut = TimedLook{"wipe", 500000, {}};
    const auto id = add(mainTrack, item);

    // The last argument replaces the default length of the still.
    const auto still = freezeFrame(project, id, 1 * sec, 1.5 * sec);

    ASSERT_TRUE(still);
    // Starting from the full source item means that a field not changed below has to be copied as
    // it is, among them the filter, adjustments, effects, flip and transform.
    MediaItem want = item;
    want.id = *still;
    want.start = 1 * sec;
    want.duration = 1.5 * sec;
    // One second into the clip at rate 2 is 2 s further into the source, added to its in of 1 s.
    // The still itself then runs at rate 1.
    want.in = 3 * sec;
    want.freeze = true;
    want.volume = 0;
    want.speed.rate = 1;
    want.animIn.reset();
    want.animOut.reset();
    want.transitionOut.reset();
    EXPECT_EQ(media(*still), want);
}

// --- detach audio --------------------------------------------------------

TEST_F(EditOpsTest, DetachingFromMutedClipGivesFullVolumeAndLeavesClipAlone) {
    MediaItem item = clip(0, 4 * sec);
    item.volume = 0;
    const auto id = add(mainTrack, item);
    const Project before = project;

    // Detaching normally mutes the clip and hands its volume to the audio item. A clip already at
    // 0 has no volume to hand on, so the audio gets 1, and the main track needs no write.
    const auto audio = detachAudio(project, id);

    ASSERT_TRUE(audio);
    EXPECT_EQ(media(*audio).volume, 1);
    EXPECT_EQ(media(id).volume, 0);
    EXPECT_TRUE(project.tracks[mainTrack].same(before.tracks[mainTrack]));
}

TEST_F(EditOpsTest, DetachCopiesTimingAndSpeedOntoAFreshItem) {
    add(mainTrack, clip(0, 1 * sec));
    MediaItem item = clip(0, 3 * sec);
    item.in = 2 * sec;
    item.speed.rate = 1.5;
    item.volume = 0.7;
    item.fadeIn = 500000;
    item.transform.x = 0.3;
    item.filter = Filter{"bw", 1, {}};
    const auto id = add(mainTrack, item);
    // There is no audio track yet, so the old count is also the index of the track that detaching
    // appends.
    const std::size_t tracks = project.tracks.size();

    const auto audio = detachAudio(project, id);

    ASSERT_TRUE(audio);
    // Must be an ASSERT, because the checks below index the new last track.
    ASSERT_EQ(project.tracks.size(), tracks + 1);
    EXPECT_EQ(project.tracks.back()->kind, "audio");
    EXPECT_EQ(idsOn(tracks), (std::vector<std::string>{*audio}));
    // The audio starts from a new item for the same asset, and only timing, speed and volume are
    // carried over. The fade, the transform and the filter set above must therefore not show up in
    // it.
    MediaItem want = createMediaItem(*findMedia(project, video));
    want.id = *audio;
    want.start = 1 * sec;
    want.in = 2 * sec;
    want.duration = 3 * sec;
    want.speed.rate = 1.5;
    want.volume = 0.7;
    EXPECT_EQ(media(*audio), want);
    EXPECT_EQ(media(id).volume, 0);
}

TEST_F(EditOpsTest, DetachedAudioLandsAfterItemsOccupyingTheAudioTrack) {
    add(mainTrack, clip(0, 2 * sec));
    const auto id = add(mainTrack, clip(0, 3 * sec));
    const std::size_t audioTrack = getOrCreateAudioTrack(project);
    const auto voice = add(audioTrack, clip(0, 4 * sec));
    const auto music = add(audioTrack, clip(4 * sec, 2 * sec));
    const Project before = project;

    // The clip plays at 2-5 s, but voice fills 0-4 s and music 4-6 s, so the audio is pushed to 6
    // s. An existing audio track is used again and no second one is made.
    const auto audio = detachAudio(project, id);

    ASSERT_TRUE(audio);
    EXPECT_EQ(project.tracks.size(), before.tracks.size());
    EXPECT_EQ(idsOn(audioTrack), (std::vector<std::string>{voice, music, *audio}));
    EXPECT_EQ(media(*audio).start, 6 * sec);
    EXPECT_TRUE(project.tracks[overlayTrack].same(before.tracks[overlayTrack]));
}

TEST_F(EditOpsTest, DetachWorksForAClipWhoseMediaRecordIsMissing) {
    MediaItem item = clip(0, 2 * sec);
    // Set after clip() has returned, since that helper needs an asset it can find.
    item.mediaId = "gone";
    const auto id = add(mainTrack, item);

    // With no asset to build from, the audio item has to take its media id and duration from the
    // clip.
    const auto audio = detachAudio(project, id);

    ASSERT_TRUE(audio);
    EXPECT_EQ(media(*audio).mediaId, "gone");
    EXPECT_EQ(media(*audio).duration, 2 * sec);
}

// --- structural sharing across operations --------------------------------

// main: A 0-4 s, B 4-6 s; overlay: X 1-3 s, Y 5-6 s; text: T 0-3 s.
class Layout : public EditOpsTest {
  protected:
    Layout() {
        // One of the two main clips is silent, so that detaching can be tried both with and
        // without a write to the main track.
        MediaItem muted = clip(0, 2 * sec);
        muted.volume = 0;
        a = add(mainTrack, clip(0, 4 * sec));
        b = add(mainTrack, muted);
        x = add(overlayTrack, clip(1 * sec, 2 * sec));
        y = add(overlayTrack, clip(5 * sec, 1 * sec, image));
        t = add(textTrack, createTextItem("hola", 0));
    }
    std::string a, b, x, y, t;
};

TEST_F(Layout, RefusedOperationsWriteNothing) {
    // Each entry is an operation that must change nothing: an unknown id, an item of the wrong
    // kind or track, an invalid rate, or a request for the state already there. X spans 1-3 s, so
    // the two splits would leave parts of 99999. The lambdas refer to the fixture's project, so
    // they act on whatever it holds when called.
    const std::vector<std::pair<const char*, std::function<void()>>> refused = {
        {"split unknown", [&] { EXPECT_FALSE(splitItem(project, "nope", 1 * sec)); }},
        {"split just after start", [&] { EXPECT_FALSE(splitItem(project, x, 1099999)); }},
        {"split just before end", [&] { EXPECT_FALSE(splitItem(project, x, 2900001)); }},
        {"delete unknown", [&] { deleteItem(project, "nope"); }},
        {"duplicate unknown", [&] { EXPECT_FALSE(duplicateItem(project, "nope")); }},
        {"trim unknown", [&] { trimItem(project, "nope", TrimEdge::Left, 1 * sec); }},
        {"left trim at source start", [&] { trimItem(project, x, TrimEdge::Left, -1 * sec); }},
        {"zero trim", [&] { trimItem(project, a, TrimEdge::Right, 0); }},
        {"speed unknown", [&] { setItemSpeed(project, "nope", 2); }},
        {"speed on text", [&] { setItemSpeed(project, t, 2); }},
        {"speed zero", [&] { setItemSpeed(project, x, 0); }},
        {"speed negative", [&] { setItemSpeed(project, x, -1); }},
        {"same speed", [&] { setItemSpeed(project, x, 1); }},
        {"insert nothing", [&] { insertOnMainTrack(project, {}, 0); }},
        {"move unknown", [&] { moveBetweenNeighbours(project, "nope", 0); }},
        {"move main item", [&] { moveBetweenNeighbours(project, a, 9 * sec); }},
        {"move to where it is", [&] { moveBetweenNeighbours(project, y, 5 * sec); }},
        {"reorder unknown", [&] { reorderMainItem(project, "nope", 0); }},
        {"reorder free item", [&] { reorderMainItem(project, x, 0); }},
        {"reorder in place", [&] { reorderMainItem(project, b, 1); }},
        {"freeze unknown", [&] { EXPECT_FALSE(freezeFrame(project, "nope", 0)); }},
        {"freeze text", [&] { EXPECT_FALSE(freezeFrame(project, t, 1 * sec)); }},
        {"detach unknown", [&] { EXPECT_FALSE(detachAudio(project, "nope")); }},
        {"detach text", [&] { EXPECT_FALSE(detachAudio(project, t)); }},
    };
    const Project layout = project;
    for (const auto& [name, op] : refused) {
        SCOPED_TRACE(name);
        // Restores the shared nodes before each operation, so that one which wrongly writes cannot
        // affect the next.
        project = layout;
        op();
        expectUntouched(layout, project);
    }
}

// Each entry names the tracks that must lose their shared node; the others must keep it. Detaching
// an audible clip also writes the main track because the clip is muted, while a muted clip needs
// only the audio track.
TEST_F(Layout, AnEditWritesOnlyTheTracksItChanges) {
    const std::size_t audio = 3; // appended by detachAudio
    const std::vector<std::tuple<const char*, std::function<void()>, std::set<std::size_t>>> edits =
        {
            {"split main", [&] { splitItem(project, b, 5 * sec); }, {mainTrack}},
            {"split overlay", [&] { splitItem(project, x, 2 * sec); }, {overlayTrack}},
            {"delete text", [&] { deleteItem(project, t); }, {textTrack}},
            {"trim overlay",
             [&] { trimItem(project, y, TrimEdge::Right, -0.5 * sec); },
             {overlayTrack}},
            {"speed overlay", [&] { setItemSpeed(project, x, 2); }, {overlayTrack}},
            {"duplicate text", [&] { duplicateItem(project, t); }, {textTrack}},
            {"insert", [&] { insertOnMainTrack(project, {clip(0, 1 * sec)}, 0); }, {mainTrack}},
            {"move overlay", [&] { moveBetweenNeighbours(project, y, 4 * sec); }, {overlayTrack}},
            {"reorder", [&] { reorderMainItem(project, b, 0); }, {mainTrack}},
            {"freeze overlay", [&] { freezeFrame(project, x, 2 * sec); }, {overlayTrack}},
            {"detach audible", [&] { detachAudio(project, a); }, {mainTrack, audio}},
            {"detach muted", [&] { detachAudio(project, b); }, {audio}},
        };
    const Project layout = project;
    for (const auto& [name, edit, changed] : edits) {
        SCOPED_TRACE(name);
        project = layout;
        edit();
        EXPECT_TRUE(project.media.same(layout.media));
        for (std::size_t i = 0; i < project.tracks.size(); ++i) {
            // A track beyond the old count is new and has nothing to be compared with, so it
            // counts as changed. The size test must come first, or the index would run past the
            // end.
            const bool same = i < layout.tracks.size() && project.tracks[i].same(layout.tracks[i]);
            // Tests both directions: a listed track that was not written fails just as an unlisted
            // one that was.
            EXPECT_EQ(same, !changed.count(i)) << "track " << i;
        }
    }
}

TEST_F(Layout, EditsKeepUnmovedItemsOfTheEditedTrack) {
    const Project before = project;

    // Both edits run on the same project, one per track. The first clip on each track lies before
    // the edited one and must keep its node.
    splitItem(project, b, 5 * sec);
    trimItem(project, y, TrimEdge::Right, -0.5 * sec);

    EXPECT_TRUE(sameItem(before, project, mainTrack, 0));
    EXPECT_TRUE(sameItem(before, project, overlayTrack, 0));
}

TEST_F(EditOpsTest, AddedTextsKeepTheTextTrackInStartOrder) {
    // Added out of order on purpose: the text at 5 s comes first, and the one at 1 s must still
    // end up before it.
    const auto later = addTextItem(project, "Después", 5 * sec);
    const auto earlier = addTextItem(project, "Antes", 1 * sec);
    ASSERT_TRUE(later && earlier);
    EXPECT_EQ(idsOn(textTrack), (std::vector<std::string>{*earlier, *later}));
    const auto& text = std::get<TextItem>(item(*earlier));
    EXPECT_EQ(text.text, "Antes");
    // No length is passed, so this is the default of a new text.
    EXPECT_EQ(text.duration, 3 * sec);
    EXPECT_EQ(text.style, TextStyle{});
}

TEST_F(EditOpsTest, AStickerTakesTheFirstFreePlaceOnTheTextTrack) {
    addTextItem(project, "Título", 1 * sec);
    // The title covers 1-4 s, so the requested 2 s is taken. Stickers are text items and compete
    // for room with the texts on the same track.
    const auto sticker = addStickerItem(project, "🔥", 2 * sec);
    ASSERT_TRUE(sticker);
    const auto& placed = std::get<TextItem>(item(*sticker));
    EXPECT_EQ(placed.start, 4 * sec); // after the title it would overlap
    EXPECT_EQ(placed.text, "🔥");
    EXPECT_EQ(placed.style.sticker, true);
    EXPECT_EQ(placed.style.size, 0.09);
    EXPECT_FALSE(placed.style.bold);
    EXPECT_FALSE(placed.style.stroke);
    EXPECT_EQ(placed.transform.y, -0.2);
}

TEST(EditText, NothingWithoutATextTrack) {
    Project project = createProject("Sin textos");
    // Removes the track by hand, because a new project comes with one.
    std::erase_if(project.tracks, [](const auto& track) { return track->kind == "text"; });
    // Copied after the removal, so the comparison covers only the two calls. Neither may create
    // the missing track, unlike detaching audio, which adds an audio track when there is none.
    const Project before = project;
    EXPECT_FALSE(addTextItem(project, "Hola", 0));
    EXPECT_FALSE(addStickerItem(project, "🔥", 0));
    expectUntouched(before, project);
}

} // namespace
} // namespace ruvo
