#pragma once

// Freezing a frame of a clip and moving a clip's sound to the audio track.
// Change functions: see edit_main_track.h for the contract they share.

#include "document.h"

#include <optional>
#include <string>
#include <string_view>

namespace ruvo {

inline constexpr Micros freezeLength = 3000000;

// Inserts a silent still of the clip's frame at t (clamped into the clip)
// lasting `length`. Within minItemDuration of the clip's start the still
// goes before the clip; otherwise after the part up to t, splitting the clip
// there unless t is within minItemDuration of its end. Everything after the
// still moves right by `length` (off the main track by more where that is
// needed to start after the item before). Text items are refused. Returns the
// still's id.
std::optional<std::string> freezeFrame(Project& project, std::string_view id, Micros t,
                                       Micros length = freezeLength);

// Mutes the clip and puts a new item playing its sound, at the clip's
// volume (1 when the clip was already silent), on the audio track, created
// when missing, at the clip's start or after the items occupying it there.
// Text items are refused. Returns the new item's id.
std::optional<std::string> detachAudio(Project& project, std::string_view id);

} // namespace ruvo
