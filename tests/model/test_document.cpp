/*
 * Checks the project model: what the factories create, where tracks are placed, how items are
 * found, and how timeline time maps to source time. The tests share no state but the id generator,
 * which SeededIds replaces on its own thread for as long as it lives. Times are floating-point
 * microseconds, and track positions matter because the getOrCreate functions return them.
 */
#include "factories.h"
#include "finders.h"
#include "item_time.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <regex>
#include <set>
#include <thread>

using namespace ruvo;

namespace {

// Appends the tracks in the given order after the main and text tracks that createProject makes.
// "subtitles" is really a text track with a flag set.
Project projectWithTracks(std::vector<std::string> kinds) {
    Project project = createProject("p");
    for (const auto& kind : kinds) {
        Track track = createTrack(kind == "subtitles" ? "text" : kind);
        if (kind == "subtitles") track.subtitles = true;
        project.tracks.emplace_back(std::move(track));
    }
    return project;
}

std::vector<std::string> trackKinds(const Project& project) {
    std::vector<std::string> kinds;
    for (const auto& track : project.tracks)
        kinds.push_back(track->subtitles.value_or(false) ? "subtitles" : track->kind);
    return kinds;
}

} // namespace

TEST(Document, DetectsAspectByExactSizeInTableOrder) {
    struct Case {
        int width, height;
        std::string_view expected;
    };
    // Sizes must match exactly: 1000x1000 is as square as 1080x1080 but matches no entry, so it
    // falls back to 9:16.
    for (const Case& c :
         {Case{1080, 1920, "9:16"}, Case{1920, 1080, "16:9"}, Case{1080, 1080, "1:1"},
          Case{1080, 1350, "4:5"}, Case{1000, 1000, "9:16"}}) {
        Project project = createProject("p");
        project.canvas.width = c.width;
        project.canvas.height = c.height;
        EXPECT_EQ(detectAspect(project), c.expected) << c.width << "x" << c.height;
    }
}

TEST(Document, NewProjectHasMainAndTextTracksAndOneTimestamp) {
    const auto at = std::chrono::sys_days{std::chrono::December / 20 / 2026} +
                    std::chrono::hours(15) + std::chrono::minutes(7) +
                    std::chrono::milliseconds(42);
    const Project project = createProject("Video", "4:5", at);
    EXPECT_EQ(project.canvas.width, 1080);
    EXPECT_EQ(project.canvas.height, 1350);
    EXPECT_EQ(project.canvas.fps, 30);
    EXPECT_EQ(project.canvas.background.kind, "color");
    EXPECT_EQ(project.canvas.background.color, "#000000");
    EXPECT_EQ(trackKinds(project), (std::vector<std::string>{"main", "text"}));
    EXPECT_EQ(project.createdAt, "2026-12-20T15:07:00.042Z");
    EXPECT_EQ(project.updatedAt, project.createdAt);
    EXPECT_TRUE(project.media->empty());
    EXPECT_EQ(projectDuration(project), 0);
    EXPECT_EQ(formatDuration(projectDuration(project)), "0:00");
}

TEST(Document, IdsAreLowerCaseVersion4Uuids) {
    // The 4 opening the third group is the version; 8, 9, a or b opening the fourth is the
    // variant.
    const std::regex uuid("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        const std::string id = newId();
        ASSERT_TRUE(std::regex_match(id, uuid)) << id;
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 1000u);
}

TEST(Document, ASeededGeneratorGivesTheSameIdsOnEveryRun) {
    const auto idsOf = [](std::uint64_t seed) {
        const SeededIds seeded(seed);
        const Project project = createProject("p");
        return std::vector<std::string>{project.id, project.tracks[0]->id, project.tracks[1]->id,
                                        newId()};
    };
    const auto first = idsOf(42);
    EXPECT_EQ(idsOf(42), first);
    EXPECT_NE(idsOf(43), first);
    {
        const SeededIds outer(42);
        // A project draws its own id first and its first track's id next, so bare draws from the
        // same seed repeat first[0] and first[1]. Changing that order in createProject breaks
        // these checks.
        EXPECT_EQ(newId(), first[0]);
        {
            const SeededIds inner(42);
            EXPECT_EQ(newId(), first[0]);
        }
        EXPECT_EQ(newId(), first[1]) << "the outer generator goes on where it was";
    }
    EXPECT_NE(newId(), first[2]);
    const SeededIds seeded(42);
    std::string other;
    // Joining here ensures other is written before it is read. The last check then shows that the
    // thread took no draw from this seeded sequence.
    std::thread([&] { other = newId(); }).join();
    EXPECT_NE(other, first[0]) << "another thread keeps its random ids";
    EXPECT_EQ(newId(), first[0]);
}

TEST(Document, FormatsDurationsAsRoundedMinutesAndSeconds) {
    struct Case {
        Micros micros;
        const char* label;
    };
    // Rounding comes before the split into minutes, so 59.5 s gives 1:00 and not 0:60. Minutes do
    // not carry into hours: 3600 s gives 60:00.
    for (const Case& c : {Case{0, "0:00"}, Case{4.6e6, "0:05"}, Case{59.4e6, "0:59"},
                          Case{59.5e6, "1:00"}, Case{754e6, "12:34"}, Case{3600e6, "60:00"}})
        EXPECT_EQ(formatDuration(c.micros), c.label) << c.micros;
}

TEST(Document, SourceTimeFollowsRateAndFreezeHoldsIn) {
    MediaAsset video{.id = "m", .kind = "video", .durationUs = 10e6};
    MediaItem item = createMediaItem(video);
    item.in = 1e6;
    item.start = 2e6;
    item.speed.rate = 1.5;
    // 0.5 s after the start at rate 1.5 is 0.75 s of source, added to the in point of 1 s.
    EXPECT_EQ(sourceTimeAt(item, 2.5e6), 1750000);
    item.freeze = true;
    for (Micros t : {0.0, 2.5e6, 99e6})
        EXPECT_EQ(sourceTimeAt(item, t), 1e6) << t;
}

TEST(Document, MediaItemDurationComesFromItsRecord) {
    // 3 s is the length used when the record has none, for sound as for images.
    EXPECT_EQ(createMediaItem(MediaAsset{.kind = "image"}).duration, 3e6);
    EXPECT_EQ(createMediaItem(MediaAsset{.kind = "video", .durationUs = 7.5e6}).duration, 7.5e6);
    EXPECT_EQ(createMediaItem(MediaAsset{.kind = "audio"}).duration, 3e6);
}

TEST(Document, OptionalTracksGoToTheirPlacesWhicheverComesFirst) {
    Project project = projectWithTracks({"subtitles", "audio"});
    EXPECT_EQ(getOrCreateOverlayTrack(project), 1u);
    EXPECT_EQ(trackKinds(project),
              (std::vector<std::string>{"main", "overlay", "text", "subtitles", "audio"}));

    Project fresh = createProject("p");
    // Positions shift as tracks go in: audio lands at 2, subtitles take 2 and push it to 3, then
    // the overlay at 1 moves both up. An index returned earlier is stale after a later insertion.
    EXPECT_EQ(getOrCreateAudioTrack(fresh), 2u);
    EXPECT_EQ(getOrCreateSubtitlesTrack(fresh), 2u);
    EXPECT_EQ(getOrCreateOverlayTrack(fresh), 1u);
    EXPECT_EQ(getOrCreateSubtitlesTrack(fresh), 3u); // found, not made twice
    EXPECT_EQ(trackKinds(fresh),
              (std::vector<std::string>{"main", "overlay", "text", "subtitles", "audio"}));
}

TEST(Document, FindsTheFirstItemInTrackOrderAndDurationSpansEveryTrack) {
    Project project = createProject("p");
    TextItem text = createTextItem("hola", 10e6, 2e6);
    MediaItem clip = createMediaItem(MediaAsset{.id = "m", .kind = "image"});
    project.tracks[0].write().items.emplace_back(clip);
    project.tracks[1].write().items.emplace_back(text);
    const auto found = findItem(project, text.id);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->track, 1u);
    EXPECT_EQ(found->index, 0u);
    EXPECT_FALSE(findItem(project, "missing"));
    // The latest end counts: the text runs to 10 + 2 = 12 s, past the 3 s image on the main track.
    EXPECT_EQ(projectDuration(project), 12e6);
}
