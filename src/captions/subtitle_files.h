#pragma once

// The subtitles lane as a subtitle file beside the video: SRT (CRLF line
// ends) or WebVTT with each word's start as an inline timestamp tag, so
// players can highlight word by word. Times are project times, cues in
// time order, text in UTF-8.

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
