#pragma once

// A small audio graph on the Web Audio processing model: gain stages with
// automation, each feeding the output with buffer players that play decoded
// chunks at a rate from an offset, between a start and a stop time on the
// output clock. Everything reaching the output is summed without limiting;
// chunks of other rates are resampled linearly and their channels up- or
// down-mixed by the speaker rules (mono to both sides, stereo averaged to
// mono, quadraphonic and 5.1 folded down).

#include "audio_reader.h"

#include <memory>
#include <vector>

namespace ruvo {

// The automation of one gain value. An event that sets v at x holds v from
// x on; a ramp to v at y moves linearly from the previous event's time and
// value to v at y; after the last event the value holds. Before the first
// event the value is 1.
class GainParam {
  public:
    void setValueAtTime(double value, double time);
    void linearRampToValueAtTime(double value, double time);
    double valueAt(double time) const;

  private:
    struct Event {
        bool ramp;
        double time;
        double value;
    };
    std::vector<Event> m_events; // in time order
};

struct BufferPlayer {
    ChunkPtr chunk;
    double rate = 1;   // chunk seconds per clock second
    double when = 0;   // clock time at which it starts
    double offset = 0; // seconds into the chunk where it starts
    double stopAt = 0; // clock time at which it stops

    // The clock time at which it falls silent.
    double endTime() const;
};

// One item's gain stage and the players feeding it. Built by one thread,
// then handed to the output, which only reads it.
struct GainStage {
    GainParam gain;
    std::vector<BufferPlayer> players;
};

// Adds `frames` frames of the player's sound through `gain`, from clock
// frame `first`, to the planar output at `sampleRate`.
void renderPlayer(const BufferPlayer& player, const GainParam& gain, int sampleRate, int64_t first,
                  std::size_t frames, std::vector<std::vector<float>>& output);

// Mixes the chunk's frame into `channels` output channels by the speaker
// rules; `at` is a fractional frame position, interpolated linearly.
void mixFrame(const AudioChunk& chunk, double at, float gain, int channels, float* out);

} // namespace ruvo
