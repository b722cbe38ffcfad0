#pragma once

// The subtitles lane as a subtitle file beside the video: SRT (CRLF line
// ends) or WebVTT with each word's start as an inline timestamp tag, so
// players can highlight word by word. Times are project times in whole
// milliseconds, cues in time order, text in UTF-8. Only cues that strict
// readers accept are written: each lasts at least one frame of the project
// (an item of no length gets one), SRT cues never overlap (one ends where
// the next starts; subtitles starting together share one cue), and a word's
// tag that would not fall after the one before it and before the cue's end
// is left out.

#include "document.h"

#include <string>

namespace ruvo::captions {

enum class SubtitleFormat { Srt, WebVtt };

// The text items of the first subtitles track as a file. A project without
// subtitles gives a file without cues.
std::string subtitleFile(const Project& project, SubtitleFormat format);

// "<project name>.srt" or ".vtt", with characters file systems refuse
// replaced; "subtitulos" when the name leaves nothing.
std::string subtitleFileName(const Project& project, SubtitleFormat format);

} // namespace ruvo::captions
