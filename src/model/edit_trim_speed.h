#pragma once

// Trimming an item's edges and changing a media item's speed. Change
// functions: see edit_main_track.h for the contract they share.

#include "document.h"

#include <string_view>

namespace ruvo {

enum class TrimEdge { Left, Right };

// Moves one edge by delta (positive is later), relative to the item as it is
// now. The item keeps at least minItemDuration, never shows source before 0
// or past the end of a video or audio file, and off the main track never
// starts before 0. A clamp against the source at a rate other than 1 keeps
// its unrounded quotient, so start and duration may become fractional. The
// main track is packed afterwards; neighbours on other tracks are not
// checked, so a right trim may overlap the next item.
void trimItem(Project& project, std::string_view id, TrimEdge edge, Micros delta);

// Sets a constant speed, keeping `in` and the source span the item covers
// (duration rounded, at least minItemDuration). Text items and a rate that
// is not a positive finite number are refused.
void setItemSpeed(Project& project, std::string_view id, double rate);

} // namespace ruvo
