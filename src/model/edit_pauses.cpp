/*
 * Turns subtitle word times into silent gaps, then cuts those ranges out of the main lane by
 * splitting clips at the edges and deleting what lies between. The gaps are all computed before
 * the first cut, in the timeline's original times, and are worked through backwards because each
 * deletion packs the lane and shifts what follows. Only the main lane is written; subtitle items
 * are just read.
 */
#include "edit_pauses.h"

#include "edit_main_track.h"
#include "edit_split_delete.h"
#include "item_time.h"

#include <algorithm>

namespace ruvo {

namespace {

// The subtitle words on the timeline, by start.
std::vector<std::pair<Micros, Micros>> spokenSpans(const Project& project) {
    // Word times count from their item's start, so that start is added. Sorting merges the words
    // of several subtitle tracks into one time line, which pausesOf relies on.
    std::vector<std::pair<Micros, Micros>> spans;
    for (const auto& track : project.tracks) {
        if (!track->subtitles.value_or(false)) continue;
        for (const auto& item : track->items) {
            const auto* text = std::get_if<TextItem>(&*item);
            if (!text || !text->words) continue;
            for (const Word& word : *text->words)
                spans.emplace_back(text->start + word.start, text->start + word.end);
        }
    }
    std::sort(spans.begin(), spans.end());
    return spans;
}

// Words at 0-1000000 and 2000000-2500000 with longerThan 500000 give one cut, 1100000 to 1900000.
// Silence before the first word and after the last is not a pause here, and a cut that would end
// past laneEnd is left out.
std::vector<std::pair<Micros, Micros>> pausesOf(const std::vector<std::pair<Micros, Micros>>& spans,
                                                Micros longerThan, Micros laneEnd) {
    std::vector<std::pair<Micros, Micros>> cuts;
    Micros spokenUntil = 0;
    for (std::size_t i = 0; i < spans.size(); ++i) {
        const auto [start, end] = spans[i];
        if (i > 0 && start - spokenUntil > longerThan && start - pauseAir <= laneEnd)
            cuts.emplace_back(spokenUntil + pauseAir, start - pauseAir);
        // A long word may outlast later ones that overlap it, so the furthest end counts, not the
        // latest word's.
        spokenUntil = std::max(spokenUntil, end);
    }
    return cuts;
}

Micros laneLength(const Project& project, std::size_t main) {
    const auto& items = project.tracks[main]->items;
    return items.empty() ? 0 : itemEnd(*items.back());
}

void splitMainAt(Project& project, std::size_t main, Micros t) {
    for (const auto& item : project.tracks[main]->items) {
        if (itemStart(*item) < t && t < itemEnd(*item)) {
            // The id is copied and the loop left at once, because splitItem changes the list being
            // walked.
            const std::string id = itemId(*item);
            splitItem(project, id, t);
            return;
        }
    }
}

// A split refused within minItemDuration of a clip's edge leaves a sliver
// there; it lies in the pause's air, so it goes with the cut.
void cutMainRange(Project& project, std::size_t main, Micros from, Micros to) {
    splitMainAt(project, main, to);
    splitMainAt(project, main, from);
    // Ids are gathered before deleting, since each deletion shrinks the list and moves later
    // starts, which would upset the range test. For a cut of 1100000 to 1900000 in a clip ending
    // at 1950000, the right split is refused and the piece up to 1950000 goes whole.
    std::vector<std::string> inside;
    for (const auto& item : project.tracks[main]->items)
        if (itemStart(*item) >= from - minItemDuration && itemEnd(*item) <= to + minItemDuration)
            inside.push_back(itemId(*item));
    for (const std::string& id : inside)
        deleteItem(project, id);
}

} // namespace

PauseCuts removePauses(Project& project, Micros longerThan) {
    PauseCuts result;
    const auto main = findMainTrack(project);
    if (!main) return result;
    const auto pauses = pausesOf(spokenSpans(project), longerThan, laneLength(project, *main));
    // From the last pause back, so that each cut leaves the earlier ones in place.
    for (auto pause = pauses.rbegin(); pause != pauses.rend(); ++pause) {
        const Micros before = laneLength(project, *main);
        cutMainRange(project, *main, pause->first, pause->second);
        // Measured on the lane rather than taken from the span, as slivers can make the two
        // differ; a pause where nothing was deleted is not reported.
        const Micros removed = before - laneLength(project, *main);
        if (removed <= 0) continue;
        result.cuts.insert(result.cuts.begin(), *pause);
        result.removed += removed;
    }
    return result;
}

} // namespace ruvo
