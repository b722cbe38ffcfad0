#include "factories.h"
#include "project_json.h"
#include "project_versions.h"
#include "storage_fixture.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>

using namespace ruvo;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const VersionTime kStart{std::chrono::sys_days{std::chrono::year{2026} / 3 / 2}};

// A store whose clock the test moves.
struct VersionsFixture : StorageFixture {
    VersionTime clock = kStart;
    DesktopProjectStore timed{host::FileService({data}, {data}), data, [this] { return clock; }};

    Done saveAt(const Project& project, std::chrono::minutes later) {
        clock += later;
        return await<std::monostate>(
            [&](QObject* c, auto reply) { timed.save(project, c, std::move(reply)); });
    }
    std::vector<ProjectVersion> versions(const std::string& id) {
        return await<std::vector<ProjectVersion>>(
                   [&](QObject* c, auto reply) { timed.listVersions(id, c, std::move(reply)); })
            .value.value_or(std::vector<ProjectVersion>{});
    }
    Outcome<Snapshot> restore(const std::string& id, VersionTime at) {
        return await<Snapshot>(
            [&](QObject* c, auto reply) { timed.restoreVersion(id, at, c, std::move(reply)); });
    }
    std::vector<std::string> versionFiles(const std::string& id) {
        std::vector<std::string> names;
        const fs::path folder = root() / id / "versions";
        if (fs::exists(folder))
            for (const auto& entry : fs::directory_iterator(folder))
                names.push_back(entry.path().filename().string());
        return names;
    }
};

Project withMedia(Project project, const std::string& id) {
    MediaAsset asset;
    asset.id = id;
    asset.kind = "video";
    asset.path = "media/" + id + ".mp4";
    project.media.write().emplace_back(id, Shared<MediaAsset>(std::move(asset)));
    return project;
}

} // namespace

struct KeepCase {
    const char* what;
    std::vector<std::chrono::minutes> ages;
    std::vector<std::chrono::minutes> kept;
};

class KeepingRule : public testing::TestWithParam<KeepCase> {};

TEST_P(KeepingRule, KeepsTheNewestOfEachSpan) {
    const VersionTime now = kStart + 30min; // half past midnight
    std::vector<VersionTime> times;
    for (const auto age : GetParam().ages)
        times.push_back(now - age);
    std::vector<VersionTime> expected;
    for (const auto age : GetParam().kept)
        expected.push_back(now - age);
    EXPECT_EQ(versionsToKeep(times, now), expected) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Versions, KeepingRule,
    testing::Values(KeepCase{"all of the last hour", {0min, 5min, 59min}, {0min, 5min, 59min}},
                    KeepCase{"the newest of each clock hour of the last day",
                             // 23:29, 23:20 and 23:00 share one hour; 22:10 is the next.
                             {61min, 70min, 90min, 140min},
                             {61min, 140min}},
                    KeepCase{"the newest of each day of the last week",
                             {60min * 25, 60min * 30, 60min * 49},
                             {60min * 25, 60min * 49}},
                    KeepCase{"the newest of each week before",
                             {60min * 24 * 8, 60min * 24 * 9, 60min * 24 * 40},
                             {60min * 24 * 8, 60min * 24 * 40}},
                    KeepCase{"a time in the future counts as now", {-3min, 2min}, {-3min, 2min}}));

TEST(KeepingRuleLimit, NeverMoreThanFifty) {
    std::vector<VersionTime> times;
    for (int minute = 0; minute < 59; ++minute)
        times.push_back(kStart - std::chrono::minutes(minute));
    const auto kept = versionsToKeep(times, kStart);
    ASSERT_EQ(kept.size(), kMaxVersions);
    EXPECT_EQ(kept.front(), kStart);
    EXPECT_EQ(kept.back(), kStart - 49min);
}

// A month of editing, eight hours a day with a save every minute, through
// the rule as the folder applies it: after every version, what is left
// has all of the last hour, at most one per hour, day and week beyond, and
// the newest version of every span that had one is still there.
TEST(KeepingRuleMonth, ThinsOutAsTheyAge) {
    std::vector<VersionTime> kept;
    std::vector<VersionTime> made;
    VersionTime now = kStart;
    for (int day = 0; day < 30; ++day) {
        const VersionTime morning = kStart + std::chrono::days(day) + 9h;
        for (now = morning; now < morning + 8h; now += 5min) {
            made.push_back(now);
            kept.insert(kept.begin(), now);
            kept = versionsToKeep(kept, now);
        }
    }
    now -= 5min;
    ASSERT_LE(kept.size(), kMaxVersions);
    EXPECT_EQ(kept.front(), now);
    std::map<std::pair<int, long long>, int> perSpan;
    for (const VersionTime at : kept) {
        const auto age = now - at;
        if (age < 1h) continue;
        const auto since = at.time_since_epoch();
        const auto span =
            age < 24h       ? std::pair{1, std::chrono::floor<std::chrono::hours>(since).count()}
            : age < 24h * 7 ? std::pair{2, std::chrono::floor<std::chrono::days>(since).count()}
                            : std::pair{3, std::chrono::floor<std::chrono::weeks>(since).count()};
        EXPECT_EQ(++perSpan[span], 1) << "two versions in one span";
    }
    const auto count = [&](std::chrono::hours from, std::chrono::hours to) {
        return std::count_if(kept.begin(), kept.end(),
                             [&](VersionTime at) { return now - at >= from && now - at < to; });
    };
    EXPECT_EQ(count(0h, 1h), 12);           // every five minutes
    EXPECT_EQ(count(1h, 24h), 7);           // the rest of today's working hours
    EXPECT_EQ(count(24h, 24h * 7), 6);      // one per working day
    EXPECT_GE(count(24h * 7, 24h * 31), 3); // one per week
    // The very first version of the month went; the last of each earlier day
    // of the last week stayed.
    EXPECT_EQ(std::count(kept.begin(), kept.end(), made.front()), 0);
    EXPECT_EQ(std::count(kept.begin(), kept.end(), now - 24h), 1);
}

TEST_F(VersionsFixture, SavesMakeAtMostOneVersionEveryFiveMinutes) {
    Project project = createProject("Cinco minutos");
    for (int minute = 0; minute <= 12; ++minute) {
        project.name = "edición " + std::to_string(minute);
        ASSERT_TRUE(saveAt(project, minute == 0 ? 0min : 1min).ok());
    }
    const auto kept = versions(project.id);
    // At 0, 5 and 10 minutes; newest first, each a whole document.
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[0].at, kStart + 10min);
    EXPECT_EQ(kept[0].project->name, "edición 10");
    EXPECT_EQ(kept[2].project->name, "edición 0");
    EXPECT_EQ(versionFiles(project.id).size(), 3u);
}

TEST_F(VersionsFixture, OpeningKeepsTheDocumentOnceUntilItChanges) {
    Project project = createProject("Abierto");
    ASSERT_TRUE(saveAt(project, 0min).ok());
    const auto keep = [&] {
        clock += 1min;
        return await<std::monostate>(
            [&](QObject* c, auto reply) { timed.keepVersion(project.id, c, std::move(reply)); });
    };
    ASSERT_TRUE(keep().ok());
    EXPECT_EQ(versions(project.id).size(), 1u) << "the same document is not kept twice";
    project.name = "Cambiado";
    ASSERT_TRUE(saveAt(project, 1min).ok());
    ASSERT_TRUE(keep().ok());
    const auto kept = versions(project.id);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].project->name, "Cambiado");
    EXPECT_EQ(kept[0].at, clock);

    fs::remove(root() / project.id / "project.json");
    EXPECT_FALSE(keep().ok());
}

TEST_F(VersionsFixture, RestoringIsItselfUndoableFromTheList) {
    Project project = createProject("Original");
    ASSERT_TRUE(saveAt(project, 0min).ok());
    project.name = "Estropeado";
    ASSERT_TRUE(saveAt(project, 2min).ok());
    ASSERT_EQ(versions(project.id).size(), 1u);

    const Outcome<Snapshot> restored = restore(project.id, kStart);
    ASSERT_TRUE(restored.ok()) << restored.error;
    EXPECT_EQ((*restored.value)->name, "Original");
    EXPECT_EQ((*restored.value)->updatedAt, isoTimestamp(clock));
    const Project onDisk = readProjectJson(readAll(root() / project.id / "project.json"));
    EXPECT_EQ(onDisk, **restored.value);

    const auto kept = versions(project.id);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].project->name, "Estropeado");
    const Outcome<Snapshot> back = restore(project.id, kept[0].at);
    ASSERT_TRUE(back.ok()) << back.error;
    EXPECT_EQ((*back.value)->name, "Estropeado");
    EXPECT_EQ(readProjectJson(readAll(root() / project.id / "project.json")).name, "Estropeado");

    EXPECT_FALSE(restore(project.id, kStart - 1h).ok()) << "no such version";
}

// A version of another folder's id (a copied folder) restores into this one.
TEST_F(VersionsFixture, VersionsBelongToTheirFolder) {
    Project project = createProject("Copia");
    ASSERT_TRUE(saveAt(project, 0min).ok());
    fs::copy(root() / project.id, root() / "copia", fs::copy_options::recursive);
    for (const auto& version : versions("copia"))
        EXPECT_EQ(version.project->id, "copia");
    const Outcome<Snapshot> restored = restore("copia", kStart);
    ASSERT_TRUE(restored.ok()) << restored.error;
    EXPECT_EQ((*restored.value)->id, "copia");
}

TEST_F(VersionsFixture, UnreadableVersionsAreNotListedAndOtherNamesAreLeftAlone) {
    Project project = createProject("Raro");
    ASSERT_TRUE(saveAt(project, 0min).ok());
    const fs::path folder = root() / project.id / "versions";
    writeAll(folder / "12.json", "{roto");
    writeAll(folder / "notas.txt", "del usuario");
    writeAll(folder / "-5.json", "{}");
    const auto kept = versions(project.id);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].at, kStart);
    EXPECT_EQ(readAll(folder / "notas.txt"), "del usuario");
}

// A media file stays while the document or any kept version names it, and
// goes with the last version that needed it.
TEST_F(VersionsFixture, MediaStaysWhileAVersionNeedsIt) {
    const Project plain = createProject("Medios");
    const Project withOld = withMedia(plain, "viejo");
    const fs::path media = root() / plain.id / "media";
    ASSERT_TRUE(saveAt(withOld, 0min).ok());
    writeAll(media / "viejo.mp4", "video");
    writeAll(media / "viejo.peaks", "picos");
    writeAll(media / "nuevo.mp4", "recién copiado, aún sin registro");

    // The record leaves the document (a restore of an older version does
    // that); the version of the first save still needs the file.
    ASSERT_TRUE(saveAt(plain, 10min).ok());
    ASSERT_TRUE(fs::exists(media / "viejo.mp4"));
    // Both versions age past the last hour into the same clock hour: the
    // newer one stays, and the one that needed the file goes with it.
    ASSERT_TRUE(saveAt(withMedia(plain, "otro"), 100min).ok());
    EXPECT_EQ(versions(plain.id).size(), 2u);
    EXPECT_FALSE(fs::exists(media / "viejo.mp4"));
    EXPECT_FALSE(fs::exists(media / "viejo.peaks"));
    EXPECT_EQ(readAll(media / "nuevo.mp4"), "recién copiado, aún sin registro");
}

TEST_F(VersionsFixture, MediaNamedByTheDocumentStays) {
    const Project project = withMedia(createProject("Sigue"), "clip");
    const fs::path media = root() / project.id / "media";
    ASSERT_TRUE(saveAt(project, 0min).ok());
    writeAll(media / "clip.mp4", "video");
    Project renamed = project;
    for (int step = 1; step <= 4; ++step) {
        renamed.name = "paso " + std::to_string(step);
        ASSERT_TRUE(saveAt(renamed, 30min).ok());
    }
    EXPECT_LT(versions(project.id).size(), 5u);
    EXPECT_EQ(readAll(media / "clip.mp4"), "video");
}

// The figure for a long session: a project of 30 video clips, each with a
// thumb and a twelve-tile filmstrip of the sizes the import makes (about 8
// KB and 4 KB of JPEG, as base64 that does not compress), edited for two
// hours. Saves in between the five-minute marks make no version, so one
// save at each mark stands for them.
TEST_F(VersionsFixture, ATwoHourSessionOnThirtyClipsKeepsFourteenDocuments) {
    std::mt19937 random(7);
    const auto jpegLike = [&](std::size_t bytes) {
        static constexpr char kDigits[] =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string text = "data:image/jpeg;base64,";
        for (std::size_t i = 0; i < bytes * 4 / 3; ++i)
            text += kDigits[random() % 64];
        return text;
    };
    Project project = createProject("Sesión larga");
    for (int clip = 0; clip < 30; ++clip) {
        project = withMedia(std::move(project), "clip" + std::to_string(clip));
        auto& asset = project.media.write().back().second.write();
        asset.thumb = jpegLike(8 * 1024);
        asset.strip = std::vector<std::string>(12);
        for (auto& tile : *asset.strip)
            tile = jpegLike(4 * 1024);
        MediaItem item = createMediaItem(asset);
        item.start = clip * 4 * kSecond;
        item.duration = 4 * kSecond;
        project.tracks[0].write().items.emplace_back(std::move(item));
    }
    ASSERT_TRUE(saveAt(project, 0min).ok());
    for (int mark = 1; mark <= 24; ++mark) {
        project.name = "edición " + std::to_string(mark);
        ASSERT_TRUE(saveAt(project, 5min).ok());
    }
    std::uintmax_t bytes = 0;
    for (const auto& entry : fs::directory_iterator(root() / project.id / "versions"))
        bytes += entry.file_size();
    const auto document = fs::file_size(root() / project.id / "project.json");
    const auto count = versionFiles(project.id).size();
    std::printf("[ figure ] 2 h on 30 clips: %zu versions, %.1f MB (document %.2f MB)\n", count,
                double(bytes) / 1e6, double(document) / 1e6);
    // The last hour's twelve and one for the hour before.
    EXPECT_EQ(count, 14u);
    EXPECT_LE(bytes, (count + 1) * document);
}
