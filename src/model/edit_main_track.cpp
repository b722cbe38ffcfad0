/*
 * Edits find their track or item by index through const access and call write() only once
 * something is known to change. Array order decides the main track: starts are derived from it, so
 * inserting or moving leaves them stale until packMainTrack rebuilds them. insertItem does not
 * pack, which is left to its callers.
 */
#include "edit_main_track.h"

#include "item_time.h"

#include <algorithm>
#include <iterator>

namespace ruvo {

Track* replaceItem(Project& project, const ItemLocation& at, Item updated) {
    if (updated == *at.item) return nullptr;
    Track& track = project.tracks[at.track].write();
    track.items[at.index].write() = std::move(updated);
    return &track;
}

void setStart(Shared<Item>& item, Micros start) {
    if (itemStart(*item) != start) startOf(item.write()) = start;
}

void insertItem(Track& track, std::size_t index, Shared<Item> item) {
    track.items.insert(std::next(track.items.begin(), static_cast<std::ptrdiff_t>(index)),
                       std::move(item));
}

void packMainTrack(Track& track) {
    Micros running = 0;
    for (auto& item : track.items) {
        setStart(item, running);
        running += itemDuration(*item);
    }
}

// With clips at 0-4 s and 4-10 s the midpoints are 2 s and 7 s: t = 5 s gives index 1, between
// them, and t = 8 s finds no midpoint after it and appends.
void insertOnMainTrack(Project& project, std::vector<MediaItem> items, Micros t) {
    const auto main = findMainTrack(project);
    if (!main || items.empty()) return;
    const auto& current = project.tracks[*main]->items;
    const auto before = std::find_if(current.begin(), current.end(), [t](const auto& item) {
        return t < itemStart(*item) + itemDuration(*item) / 2;
    });
    // Kept as an index because write() may give the track a new node, which iterators into the old
    // one would not follow.
    auto index = static_cast<std::size_t>(before - current.begin());
    Track& track = project.tracks[*main].write();
    for (auto& item : items)
        insertItem(track, index++, Item(std::move(item)));
    packMainTrack(track);
}

void reorderMainItem(Project& project, std::string_view id, long index) {
    const auto at = findItem(project, id);
    if (!at || !isMainTrack(*project.tracks[at->track])) return;
    const auto others = static_cast<long>(project.tracks[at->track]->items.size()) - 1;
    // In A B C, moving A to 2 leaves B C after the erase and ends as B C A; an index of 9 clamps
    // to the same 2.
    const auto target = static_cast<std::size_t>(std::clamp(index, 0L, others));
    // Taking the item out and putting it back where it was changes nothing.
    if (target == at->index) return;
    Track& track = project.tracks[at->track].write();
    Shared<Item> moved = track.items[at->index];
    track.items.erase(std::next(track.items.begin(), static_cast<std::ptrdiff_t>(at->index)));
    insertItem(track, target, std::move(moved));
    packMainTrack(track);
}

} // namespace ruvo
