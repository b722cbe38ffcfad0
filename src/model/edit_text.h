#pragma once

// Adding titles and stickers to the text track. Change functions: see
// edit_main_track.h for the contract they share.

#include "document.h"

#include <optional>
#include <string>

namespace ruvo {

// Appends a text of the default style lasting 3 s at t to the text track and
// keeps the track in start order. Nothing without a text track. Returns the
// new item's id.
std::optional<std::string> addTextItem(Project& project, std::string text, Micros t);

// Puts a sticker (an emoji drawn without stroke or bold, a little above the
// centre) at the first free place at or after t on the text track. Nothing
// without a text track. Returns the new item's id.
std::optional<std::string> addStickerItem(Project& project, std::string emoji, Micros t);

} // namespace ruvo
