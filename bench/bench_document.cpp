// Editing and storing a large project: the time of one trim through the
// editor store (reconcile and stamp included), the memory the 100-step history
// holds beyond one snapshot, and the time to write and read project.json.
// Prints its figures; run it from the build folder.

#include "edit_ops.h"
#include "editor_store.h"
#include "factories.h"
#include "finders.h"
#include "item_time.h"
#include "project_json.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <malloc.h>
#include <random>
#include <string>
#include <vector>

using namespace ruvo;
using Clock = std::chrono::steady_clock;

namespace {

// One seeded generator is passed by reference through bigProject and then each call of trims, so
// the random lengths, media picks and trimmed items repeat between runs while the calls keep their
// order. main reads the heap around the build to size one snapshot, then opens a new store on that
// project for each group of lanes and sets the growth of its history against that size. The
// project stays const, so the JSON round trip at the end works on unedited data, and its equality
// check decides the exit code.
constexpr int kItems = 2000;
constexpr int kMedia = 50;

// Allocated heap bytes right now.
std::size_t heapInUse() {
    // Counts blocks handed out and not yet freed, so memory the allocator keeps after a free does
    // not blur the difference between two readings.
    return mallinfo2().uordblks;
}

// A JPEG data URL of a realistic size for its tile (random, so nothing
// compresses or dedupes it).
std::string fakeJpeg(std::mt19937& random, std::size_t bytes) {
    static constexpr char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text = "data:image/jpeg;base64,";
    // Base64 spends four characters on three bytes: 6000 bytes become 8000 characters after the
    // prefix.
    text.reserve(text.size() + bytes * 4 / 3);
    for (std::size_t i = 0; i < bytes * 4 / 3; ++i)
        text += alphabet[random() % 64];
    return text;
}

Project bigProject(std::mt19937& random) {
    Project project = createProject("Banco de pruebas", "9:16");
    std::vector<std::string> mediaIds;
    auto& media = project.media.write();
    for (int i = 0; i < kMedia; ++i) {
        MediaAsset asset{.id = newId(),
                         .kind = "video",
                         .sha256 = "",
                         .durationUs = 60e6,
                         .width = 1920,
                         .height = 1080,
                         .codec = "avc1.640028",
                         .hasAudio = true};
        asset.path = "media/" + asset.id + ".mp4";
        asset.thumb = fakeJpeg(random, 6000); // 160 x 160
        // The strip has to hold a vector before tiles can be pushed through it.
        asset.strip = std::vector<std::string>();
        for (int tile = 0; tile < 12; ++tile)
            asset.strip->push_back(fakeJpeg(random, 2500));
        mediaIds.push_back(asset.id);
        media.emplace_back(asset.id, asset);
    }
    // The lanes are created before they are counted below, so each gets its share of the items.
    getOrCreateOverlayTrack(project);
    getOrCreateSubtitlesTrack(project);
    getOrCreateAudioTrack(project);
    // With the five lanes that main indexes, 2000 / 5 gives 400 items each.
    const int perLane = kItems / static_cast<int>(project.tracks.size());
    for (std::size_t lane = 0; lane < project.tracks.size(); ++lane) {
        auto& track = project.tracks[lane].write();
        Micros at = 0;
        for (int i = 0; i < perLane; ++i) {
            // From 2 s to just under 5 s, well within the 60 s of each media record.
            const Micros length = 2e6 + static_cast<Micros>(random() % 3000000);
            if (track.kind == "text") {
                TextItem text = createTextItem("Texto de prueba " + std::to_string(i), at, length);
                text.isSubtitle = track.subtitles.value_or(false);
                track.items.emplace_back(std::move(text));
            } else {
                // The id comes from the records added above, so the result is used without a null
                // check.
                const auto* asset = findMedia(project, mediaIds[random() % mediaIds.size()]);
                MediaItem clip = createMediaItem(*asset);
                clip.start = at;
                clip.duration = length;
                track.items.emplace_back(std::move(clip));
            }
            // Main clips touch end to end, while other lanes leave 250 ms between items: after a 2
            // s item at 0, the next starts at 2.0 s or 2.25 s.
            at += length + (track.kind == "main" ? 0 : 250000);
        }
    }
    return project;
}

// The times are in ascending order only once trims returns, and main's percentile lookups depend
// on that.
struct Figures {
    std::vector<double> sortedMicros; // of each edit
    std::size_t historyBytes;         // held after the first 100 edits
};

// 1000 right trims of random items of the chosen lanes, one edit each.
Figures trims(const Project& start, const std::vector<std::size_t>& lanes, std::mt19937& random) {
    std::vector<std::string> ids;
    for (std::size_t lane : lanes)
        for (const auto& item : start.tracks[lane]->items)
            ids.push_back(itemId(*item));
    EditorStore store;
    store.open(start);
    // Read after open, so what the store allocates for its starting state is not charged to the
    // history.
    const std::size_t before = heapInUse();
    Figures figures{{}, 0};
    for (int i = 0; i < 1000; ++i) {
        const std::string& id = ids[random() % ids.size()];
        // Even edits lengthen by 40 ms and odd ones shorten by 40 ms, so the lengths do not drift
        // one way over the run.
        const Micros delta = (i % 2 ? -1 : 1) * 40000.0;
        const auto t0 = Clock::now();
        store.edit([&](Project& project) { trimItem(project, id, TrimEdge::Right, delta); });
        figures.sortedMicros.push_back(
            std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        // Index 99 is the hundredth edit; the reading falls outside the timed span.
        if (i == 99) figures.historyBytes = heapInUse() - before;
    }
    std::sort(figures.sortedMicros.begin(), figures.sortedMicros.end());
    return figures;
}

// Returns the median run, index 2 of the default 5, so one slow run does not shift it. It needs at
// least one run, and whatever f assigns is left from the last.
template <class F> double millis(F f, int runs = 5) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        f();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main() {
    std::mt19937 random(7);
    const std::size_t heapBefore = heapInUse();
    const Project project = bigProject(random);
    const std::size_t snapshotBytes = heapInUse() - heapBefore;

    std::printf("project: %d items over %zu lanes, %d media records with 160x160 thumbs and "
                "12-tile strips\n",
                kItems, project.tracks.size(), kMedia);
    std::printf("one snapshot: %.2f MB\n\n", snapshotBytes / 1e6);

    // One percent of this is 160 us, the target for an edit.
    const double frameBudget = 16000; // microseconds
    // The numbers are positions in project.tracks, so they depend on the order in which bigProject
    // gets its lanes.
    const std::vector<std::pair<const char*, std::vector<std::size_t>>> cases = {
        {"free lanes (overlay, texts, subtitles, audio)", {1, 2, 3, 4}},
        {"main lane (every later clip moves)", {0}},
        {"any lane", {0, 1, 2, 3, 4}},
    };
    for (const auto& [name, lanes] : cases) {
        const Figures memory = trims(project, lanes, random);
        const auto& times = memory.sortedMicros;
        // With 1000 sorted times these are the entries at 500 and 950.
        const double median = times[times.size() / 2], p95 = times[times.size() * 95 / 100];
        std::printf("trim on %s\n", name);
        std::printf("  edit: median %.1f us, p95 %.1f us over 1000 edits = %.2f %% of a 16 ms "
                    "frame (target < 1 %%)\n",
                    median, p95, 100 * median / frameBudget);
        std::printf("  history after 100 edits: %.3f MB beyond one snapshot (target < 1 MB); "
                    "%.4f of a snapshot\n\n",
                    memory.historyBytes / 1e6,
                    static_cast<double>(memory.historyBytes) / static_cast<double>(snapshotBytes));
    }

    std::string text;
    // Writing comes first because the read below parses the text it leaves.
    const double writeMs = millis([&] { text = writeProjectJson(project); });
    Project back;
    const double readMs = millis([&] { back = readProjectJson(text); });
    std::printf("project.json: %.2f MB, write %.1f ms, read %.1f ms (read/write %.2f), "
                "round trip %s\n",
                text.size() / 1e6, writeMs, readMs, readMs / writeMs,
                back == project ? "equal" : "DIFFERENT");
    // Only a failed round trip gives a nonzero exit; missed time or memory targets are just
    // printed.
    return back == project ? 0 : 1;
}
