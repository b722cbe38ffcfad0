#pragma once

// Placing and moving items on the tracks other than main, where items may
// lie anywhere at 0 or later in ascending start order. Change functions: see
// edit_main_track.h for the contract they share.

#include "document.h"

#include <cstddef>
#include <string_view>

namespace ruvo {

// Orders the items by start, keeping the order of equal starts.
void sortByStart(Track& track);

// From index `from` (at least 1) to the end, in order: each item starts at
// least `by` later than it did, and no earlier than the end of the item
// before it. A push from one item therefore cascades to the next.
void pushFollowingItems(Track& track, std::size_t from, Micros by);

// Puts the item at the first start at or after max(0, t) that one sweep over
// the track's other items, in start order, finds free of each of them; it
// only ever moves right. An item of the track (same id) is moved, any other
// is appended; the track is then sorted by start. The caller has written the
// track; a track other than main only.
void placeOnFreeTrack(Track& track, Item item, Micros t);

// Moves an item off the main track to the whole microsecond nearest t that
// keeps it between the end of the item before it and the start of the item
// after it in the array; when that gap is too short it sits at the end of the
// item before. The array order never changes. Main-track items are refused.
void moveBetweenNeighbours(Project& project, std::string_view id, Micros t);

} // namespace ruvo
