#pragma once

// What fits one line of a caption: the line rule of subtitles drawn in a
// preset on the project's frame, from the measured width of the preset's
// font at its size against the frame's wrap width. The word highlight's
// gaps and the pop preset's enlarged word count, so a caption the grouping
// lets through is drawn on one line.
//
// Interface thread (or any thread once the fonts are loaded): the rule
// measures with a small surface of its own.

#include "caption_building.h"
#include "document.h"

#include <string_view>

namespace ruvo::captions {

LineRule lineRule(const Project& project, std::string_view preset);

} // namespace ruvo::captions
