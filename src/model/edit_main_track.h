#pragma once

// Packing and reordering of the main track, and the working-copy building
// blocks every edit family shares.
//
// Edit operations are change functions: they take the store's working copy
// of a project (interface thread only, inside edit, live or liveFrom) and
// modify it in place. They write() only the nodes that really change, so the
// tracks and items an edit leaves alone stay shared with the snapshot it came
// from; an unknown id or a refused request writes nothing at all.

#include "document.h"
#include "finders.h"

#include <string_view>
#include <vector>

namespace ruvo {

// The shortest length a split, a trim or a speed change may leave.
inline constexpr Micros minItemDuration = 100000;

// Puts `updated` in place of the item at `at` when it differs from it,
// writing that item and its track and nothing else. `at` must come from
// findItem on this project with nothing written since. Returns the written
// track, or nullptr when the item already was `updated`.
Track* replaceItem(Project& project, const ItemLocation& at, Item updated);

// Sets the item's start, writing the item only when the start changes.
void setStart(Shared<Item>& item, Micros start);

void insertItem(Track& track, std::size_t index, Shared<Item> item);

// Lays the items end to end from 0 in array order. Only starts change.
void packMainTrack(Track& track);

// Inserts the items, in their order, before the first main-track item whose
// midpoint lies after t (t in a clip's second half inserts after it), then
// packs. Nothing happens without a main track or items.
void insertOnMainTrack(Project& project, std::vector<MediaItem> items, Micros t);

// Moves a main-track item to `index`, clamped to the positions that exist
// once it is taken out, then packs. Items of other tracks are left alone.
void reorderMainItem(Project& project, std::string_view id, long index);

} // namespace ruvo
