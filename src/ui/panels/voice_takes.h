#pragma once

// Where voice takes wait between the microphone and the project: an
// owner-only folder under the program's cache, with an owner-only folder of
// its own per take (so that the take's file bears the take's name whatever
// other takes are called). A take goes once its copy is in the project; the
// takes a run left behind (it ended while recording, or before its takes
// were copied) are swept at the next start. Any thread.

#include <filesystem>

namespace ruvo {

// <cache>/voz; none without a cache folder.
std::filesystem::path voiceTakesFolder(const std::filesystem::path& cache);
// A new, empty folder for one take in `takes`. Throws host::HostError
// naming the folder when there is none, or it or `takes` cannot be made
// owner-only.
std::filesystem::path newTakeFolder(const std::filesystem::path& takes);
// The take's file and its folder.
void removeTake(const std::filesystem::path& file);
// Every take folder in `takes`; call at start, before anything records.
// Nothing is followed or removed when `takes` is not a folder of its own.
void sweepTakes(const std::filesystem::path& takes);

} // namespace ruvo
