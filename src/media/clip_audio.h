#pragma once

// The sound of media items: where one item's audio sits on an output clock,
// how loud it is over time, the offline mixdown and the real-time
// scheduling for the preview player. Both users share one set of rules.

#include "audio_output.h"
#include "document.h"
#include "media_sources.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <map>

namespace ruvo {

// Programs the gain of an item whose clip starts at clock time t0 (s):
// its volume, with a fade-in from 0 and a fade-out to 0, each at most half
// the clip.
void applyGainEnvelope(GainParam& gain, const MediaItem& item, double t0);

// Whether the item adds silence whatever its media: no decodable audio,
// volume 0 or below, or a frozen frame.
bool isSilentItem(const MediaItem& item, const OpenedMedia& media);

// Where an item's sound sits when timeline time s0 (micros) plays at clock
// time c0 (s).
struct AudioPlacement {
    double t0;          // the clip's start on the clock
    double lo;          // nothing plays before this
    double e;           // the clip's end on the clock
    double sourceStart; // source seconds to read from
    double sourceEnd;
};
// `fromPlaybackStart` reads from the source time at max(s0, start), as the
// player does; otherwise from the item's in point, as the mixdown does.
AudioPlacement placeItemAudio(const MediaItem& item, Micros s0, double c0, bool fromPlaybackStart);

// The player of one chunk, cut at lo; nothing when it lies wholly before.
std::optional<BufferPlayer> placeChunk(const MediaItem& item, const AudioPlacement& placement,
                                       Micros s0, double c0, ChunkPtr chunk);

using AudioBuffer = std::vector<std::vector<float>>; // planar, one vector per channel

// Mixes the items offline into max(1, ceil(durationUs / 1e6 * sampleRate))
// frames. Items whose media is not in `opened` are skipped. Reads every
// chunk before rendering; blocking, so call it from a worker thread.
// Throws MediaError when reading fails, and MediaCancelled soon after
// `cancelled` is set.
AudioBuffer mixdown(const std::vector<MediaItem>& items,
                    const std::map<std::string, OpenedPtr>& opened, Micros durationUs,
                    int sampleRate = 48000, int channels = 2,
                    const std::atomic<bool>* cancelled = nullptr);

// How the real-time scheduling waits between pacing checks; tests may pass
// their own.
using PacingWait = std::function<void(std::chrono::milliseconds)>;

// Schedules the item on the output, where timeline time s plays at clock
// time c, staying about 1.5 s ahead of the clock, checked every 150 ms. It
// stops reading as soon as playToken no longer equals token. Blocking; call
// it from a worker thread, one per item. Reading failures end it silently.
void scheduleAudio(const MediaItem& item, const OpenedMedia& media, Micros s, double c,
                   AudioOutput* output, const std::atomic<int>& playToken, int token,
                   const PacingWait& wait = {});

} // namespace ruvo
