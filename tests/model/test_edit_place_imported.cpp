/*
 * Checks placeImported on a fresh project: which track the imported files land on, where they
 * start, and which item id comes back. Each test makes its media with record, passes them with a
 * time and an ImportTarget, then reads the placed items back through mediaItem. The project is
 * changed in place, so every later check depends on the calls before it.
 */
#include "edit_place_imported.h"
#include "factories.h"
#include "finders.h"
#include "item_time.h"

#include <gtest/gtest.h>

using namespace ruvo;

namespace {

// std::get throws if the item is not a MediaItem, and neither index is checked, so assert the
// track's size before calling this.
const MediaItem& mediaItem(const Project& project, std::size_t track, std::size_t index) {
    return std::get<MediaItem>(*project.tracks[track]->items[index]);
}

} // namespace

namespace {

// An image ignores both duration and hasAudio and keeps the MediaAsset defaults, which is why
// callers can pass 0 for it.
MediaAsset record(const char* kind, Micros duration, bool hasAudio = true) {
    MediaAsset media;
    media.id = newId();
    media.kind = kind;
    if (media.kind != "image") {
        media.durationUs = duration;
        media.hasAudio = hasAudio;
    }
    return media;
}

} // namespace

TEST(PlaceImported, PutsAudioOnItsLaneAndVideosOnMain) {
    Project project = createProject("p");
    const auto main = *findMainTrack(project);
    const auto audio = record("audio", 2 * kSecond);
    const auto first = record("video", 4 * kSecond);
    const auto second = record("video", 5 * kSecond);
    const auto lastId = placeImported(project, {audio, first, second}, 0, ImportTarget::main);
    EXPECT_EQ(project.media->size(), 3u);
    ASSERT_EQ(project.tracks[main]->items.size(), 2u);
    EXPECT_EQ(mediaItem(project, main, 0).mediaId, first.id);
    // The second video follows the first without a gap: 0 plus 4 s.
    EXPECT_EQ(mediaItem(project, main, 1).start, 4 * kSecond);
    // This has to find the lane placeImported used. A newly made lane would be empty and fail the
    // size check below.
    const auto lane = getOrCreateAudioTrack(project);
    ASSERT_EQ(project.tracks[lane]->items.size(), 1u);
    EXPECT_EQ(mediaItem(project, lane, 0).mediaId, audio.id);
    // Items inserted on main never become the last id; the audio file does.
    EXPECT_EQ(lastId, mediaItem(project, lane, 0).id);
}

TEST(PlaceImported, LinesUpOverlaysAtScaleSixTenthsAndGivesTheLast) {
    EXPECT_EQ(kOverlayScale, 0.6);
    Project project = createProject("p");
    const auto first = record("video", 2 * kSecond);
    const auto second = record("video", 3 * kSecond);
    const auto lastId = placeImported(project, {first, second}, kSecond, ImportTarget::overlay);
    const auto lane = getOrCreateOverlayTrack(project);
    ASSERT_EQ(project.tracks[lane]->items.size(), 2u);
    EXPECT_EQ(mediaItem(project, lane, 0).start, kSecond);
    // Placing starts at 1 s and the first clip lasts 2 s, so the second starts at 3 s.
    EXPECT_EQ(mediaItem(project, lane, 1).start, 3 * kSecond);
    EXPECT_EQ(mediaItem(project, lane, 1).transform.scale, 0.6);
    EXPECT_EQ(lastId, mediaItem(project, lane, 1).id);
}

TEST(PlaceImported, PlacesNothingForSilentFilesOnTheAudioLane) {
    Project project = createProject("p");
    const auto silent = record("video", 2 * kSecond, false);
    EXPECT_EQ(placeImported(project, {silent}, 0, ImportTarget::audio), std::nullopt);
    // The file still joins the project's media although no item was made for it.
    EXPECT_EQ(project.media->size(), 1u);
    EXPECT_EQ(projectDuration(project), 0);
}

TEST(PlaceImported, InsertsImagesAfterTheClipWhoseSecondHalfHoldsTheTime) {
    Project project = createProject("p");
    const auto main = *findMainTrack(project);
    placeImported(project, {record("video", 4 * kSecond), record("video", 4 * kSecond)}, 0,
                  ImportTarget::main);
    const auto a = record("image", 0), b = record("image", 0), c = record("image", 0);
    // 3 s falls in the first clip (0 to 4 s), past its middle at 2 s, so the images go in at index
    // 1 and keep their order up to index 3.
    placeImported(project, {a, b, c}, 3 * kSecond, ImportTarget::main);
    ASSERT_EQ(project.tracks[main]->items.size(), 5u);
    EXPECT_EQ(mediaItem(project, main, 1).mediaId, a.id);
    EXPECT_EQ(mediaItem(project, main, 3).mediaId, c.id);
    // The second video moves from 4 s to 13 s, so the three images together take 9 s.
    EXPECT_EQ(mediaItem(project, main, 4).start, 13 * kSecond);
}

