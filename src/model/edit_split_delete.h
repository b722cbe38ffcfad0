#pragma once

// Cutting, removing and duplicating items, on any track. Change functions:
// see edit_main_track.h for the contract they share.

#include "document.h"

#include <optional>
#include <string>
#include <string_view>

namespace ruvo {

// A deep copy with a fresh id: every nested record is an inline value, so the
// copy shares nothing with the item it was made from.
Item copyWithNewId(const Item& item);

// Cuts the item at project time t. The left half keeps the id and the entry
// animation, the right half gets the exit animation and the transition, and
// both keep everything else (fades, text, words). Refused (nothing returned, nothing changed) when
// either half would be shorter than minItemDuration. Returns the right half's id.
std::optional<std::string> splitItem(Project& project, std::string_view id, Micros t);

// Removes the item; later main-track items close the gap. An emptied track
// stays.
void deleteItem(Project& project, std::string_view id);

// Puts a copy right after the item. On the main track everything later moves
// by the copy's length; on other tracks each later item is pushed right only
// as far as it must to start at or after the end of the one before it.
// Returns the copy's id.
std::optional<std::string> duplicateItem(Project& project, std::string_view id);

} // namespace ruvo
