// Prints how long re-laying 2,000 subtitle words takes after a trim of the
// main lane: the follow-up every edit of the lane runs inside the edit
// (median of 51 runs; target under 5 ms).

#include "caption_building.h"
#include "edit_ops.h"
#include "factories.h"
#include "follow_speech.h"
#include "item_time.h"
#include "subtitle_edits.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>

using namespace ruvo;
using namespace ruvo::captions;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kWords = 2000;

// Ten minutes of one clip, a word every 0.3 s with a pause after every
// eighth, captioned as the captions job installs it.
Project captionedTalk() {
    Project project = createProject("bench");
    MediaAsset asset;
    asset.id = newId();
    asset.kind = "video";
    asset.durationUs = 700 * kSecond;
    asset.hasAudio = true;
    project.media.write().emplace_back(asset.id, asset);
    project.tracks[*findMainTrack(project)].write().items.emplace_back(
        Item(createMediaItem(asset)));
    std::vector<RecognizedWord> words;
    double t = 0.5;
    for (int i = 0; i < kWords; ++i) {
        words.push_back({i % 8 == 7 ? "palabra." : "palabra", t, t + 0.22});
        t += i % 8 == 7 ? 0.9 : 0.3;
    }
    std::vector<TextItem> items = buildSubtitleItems(groupWords(words, {22}), "karaoke", 0.5);
    attachWordSources(project, items);
    installSubtitles(project, items);
    return project;
}

} // namespace

int main() {
    const Project captioned = captionedTalk();
    const std::string clip = itemId(*captioned.tracks[0]->items.front());
    std::vector<double> times;
    for (int run = 0; run < 51; ++run) {
        Project work = captioned;
        trimItem(work, clip, TrimEdge::Left, 1.234 * kSecond);
        const auto start = Clock::now();
        followSpeech(captioned, work);
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    fmt::print("re-laying {} words after a trim: {:.2f} ms (median of 51; target under 5 ms)\n",
               kWords, times[times.size() / 2]);
    return 0;
}
