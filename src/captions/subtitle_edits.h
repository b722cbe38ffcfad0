#pragma once

// Change functions on the subtitles lane, each meant for one edit of the
// EditorStore (one undo step), and what the captions panel reads from it.

#include "document.h"

#include <optional>
#include <string_view>
#include <vector>

namespace ruvo::captions {

// Replaces every item of the subtitles track (made when missing).
void installSubtitles(Project& project, const std::vector<TextItem>& items);
// The preset on every text item of the first track flagged as subtitles.
void restyleSubtitles(Project& project, std::string_view preset);
// That track's text items moved to the vertical position y.
void repositionSubtitles(Project& project, double y);
// Every track flagged as subtitles, with all its items.
void deleteSubtitles(Project& project);

// The text items of the first track flagged as subtitles.
std::vector<const TextItem*> subtitleItems(const Project& project);

// Whether some media record is an audio file or a video with sound.
bool hasSoundMedia(const Project& project);

} // namespace ruvo::captions
