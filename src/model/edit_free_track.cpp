/*
 * Keeps items on the tracks other than main in ascending start order while they are placed, pushed
 * or nudged. Placing and pushing change a Track the caller has already written; the move between
 * neighbours finds its item by id in the Project and puts a changed copy back through replaceItem.
 */
#include "edit_free_track.h"

#include "edit_main_track.h"
#include "finders.h"
#include "item_time.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

namespace ruvo {

void sortByStart(Track& track) {
    std::stable_sort(track.items.begin(), track.items.end(),
                     [](const auto& a, const auto& b) { return itemStart(*a) < itemStart(*b); });
}

void pushFollowingItems(Track& track, std::size_t from, Micros by) {
    // The item before has already moved, so its new end is the floor here.
    for (std::size_t i = from; i < track.items.size(); ++i)
        setStart(track.items[i],
                 std::max(itemStart(*track.items[i]) + by, itemEnd(*track.items[i - 1])));
}

void placeOnFreeTrack(Track& track, Item item, Micros t) {
    const std::string id = itemId(item);
    // These pointers reach into the track's own items, so the sweep ends before anything is
    // appended or written.
    std::vector<const Item*> others;
    for (const auto& other : track.items)
        if (itemId(*other) != id) others.push_back(&*other);
    std::stable_sort(others.begin(), others.end(),
                     [](const Item* a, const Item* b) { return itemStart(*a) < itemStart(*b); });

    Micros start = std::max(0.0, t);
    const Micros duration = itemDuration(item);
    // Touching ends do not collide. With others at 0-4 and 5-8, a 2-long item asked for at 3 goes
    // to 4, then to 8.
    for (const Item* other : others)
        if (start < itemEnd(*other) && start + duration > itemStart(*other))
            start = itemEnd(*other);
    startOf(item) = start;

    const auto existing = std::find_if(track.items.begin(), track.items.end(),
                                       [&id](const auto& x) { return itemId(*x) == id; });
    // An equal item is not written, so snapshots keep sharing it.
    if (existing == track.items.end())
        track.items.emplace_back(std::move(item));
    else if (!(**existing == item))
        existing->write() = std::move(item);
    sortByStart(track);
}

void moveBetweenNeighbours(Project& project, std::string_view id, Micros t) {
    const auto at = findItem(project, id);
    if (!at || isMainTrack(*project.tracks[at->track])) return;
    const auto& items = project.tracks[at->track]->items;
    const Micros lo = at->index > 0 ? itemEnd(*items[at->index - 1]) : 0;
    const Micros hi = at->index + 1 < items.size()
                          ? itemStart(*items[at->index + 1]) - itemDuration(*at->item)
                          : std::numeric_limits<Micros>::infinity();
    Item moved = *at->item;
    // With a gap of 4 to 9 and a length of 6, hi is 3, so lo wins and the item starts at 4.
    startOf(moved) = roundHalfUp(std::min(std::max(t, lo), std::max(lo, hi)));
    replaceItem(project, *at, std::move(moved));
}

} // namespace ruvo
