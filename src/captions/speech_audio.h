#pragma once

// The project's sound as the recogniser takes it: one channel at 16 kHz,
// and its cuts into chunks of at most 30 s at quiet points.

#include "clip_audio.h"
#include "document.h"
#include "media_sources.h"
#include "outcome.h"

#include <cstddef>
#include <vector>

namespace ruvo::captions {

inline constexpr int kSpeechRate = 16000;

// Index i is time i / 16000 s on the project timeline; full scale is ±1.
using SpeechSamples = std::vector<float>;

// Samples [from, to).
struct SpeechChunk {
    std::size_t from = 0;
    std::size_t to = 0;
    bool operator==(const SpeechChunk&) const = default;
};

// sqrt(sum of squares over [from, to) / max(1, to - from)).
double rootMeanSquare(const SpeechSamples& samples, std::size_t from, std::size_t to);

// Chunks in time order; too short or nearly silent ones are left out, so
// gaps appear where they were.
std::vector<SpeechChunk> splitSpeechChunks(const SpeechSamples& samples);

// The mono mixdown of the items over the project's duration. Blocking:
// call it off the interface thread. Throws MediaError.
SpeechSamples mixSpeech(const std::vector<MediaItem>& items,
                        const std::map<std::string, OpenedPtr>& opened, Micros duration);

// Opens the media the speech items use, one after the other in order of
// first use, and mixes them on a worker. Interface thread; the reply comes
// there too, unless `context` is gone by then.
void prepareSpeechAudio(MediaSources& sources, const Project& project, QObject* context,
                        Reply<SpeechSamples> reply);

} // namespace ruvo::captions
