#pragma once

// Subtitles that follow the sound they were heard in. Every recognised word
// keeps its source (the media item and the span of the file it was heard
// in); after an edit of that sound the words are put back where the sound
// now plays, and the lines are formed again by the caption grouping rules.

#include "document.h"

#include <vector>

namespace ruvo::captions {

// Gives each word of the built items the source playing under it in
// `project`: the first sounding media item under the word's middle, main
// lane first. A word with no sound under it gets none.
void attachWordSources(const Project& project, std::vector<TextItem>& items);

// Lays the words of every subtitle that follows its speech where their sound
// plays now: a word whose sound is gone disappears, the others move and
// stretch with it, and their lines are grouped afresh, each line taking the
// look of the subtitle its first word was in. Subtitles with a word that has
// no source (typed, older or moved by hand) stay as they are.
void relayoutSubtitles(Project& project);

// The store's follow-up: an edited subtitle text keeps its word timings
// (words matched by position), a subtitle moved or trimmed by hand stops
// following, and a change of any media lane re-lays the subtitles.
void followSpeech(const Project& before, Project& work);

} // namespace ruvo::captions
