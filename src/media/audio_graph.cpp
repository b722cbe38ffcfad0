/*
 * Renders buffer players into planar float output, adding to what is there so that players sum.
 * For each output frame within a player's time, renderPlayer turns the clock time into a
 * fractional position in the chunk, asks GainParam for the gain at that moment and has mixFrame
 * interpolate the samples and map the channels.
 */
#include "audio_graph.h"

#include <algorithm>
#include <cmath>

namespace ruvo {

void GainParam::setValueAtTime(double value, double time) {
    // upper_bound places the event after those of the same time, so of two values set at one time
    // the one added last holds from there on.
    const auto at = std::upper_bound(m_events.begin(), m_events.end(), time,
                                     [](double t, const Event& e) { return t < e.time; });
    m_events.insert(at, {false, time, value});
}

void GainParam::linearRampToValueAtTime(double value, double time) {
    const auto at = std::upper_bound(m_events.begin(), m_events.end(), time,
                                     [](double t, const Event& e) { return t < e.time; });
    m_events.insert(at, {true, time, value});
}

// Walks the events up to the first one later than time. With 0 set at 1 and a ramp to 1 at 3, time
// 2 gives 0 + (1 - 0) * (2 - 1) / 2 = 0.5. A ramp with no event before it starts from value 1 at
// time 0.
double GainParam::valueAt(double time) const {
    double value = 1;
    double from = 0;
    for (const Event& event : m_events) {
        if (event.time <= time) {
            value = event.value;
            from = event.time;
            continue;
        }
        if (!event.ramp) return value;
        const double span = event.time - from;
        // Arises only for a negative time with a first ramp ending at or before 0; it keeps the
        // division from a zero span.
        if (span <= 0) return event.value;
        return value + (event.value - value) * (time - from) / span;
    }
    return value;
}

double BufferPlayer::endTime() const {
    // A 10 s chunk from offset 4 at rate 2 has 6 s left and lasts 3 s on the clock. An offset past
    // the end leaves 0, so the player ends as it starts.
    const double left = std::max(0.0, chunk->duration - offset);
    return std::min(stopAt, when + left / rate);
}

void mixFrame(const AudioChunk& chunk, double at, float gain, int channels, float* out) {
    const std::size_t count = chunk.frames();
    const auto index = static_cast<std::size_t>(at);
    // Also catches an empty chunk, for which count - 1 below would wrap around. The position must
    // not be negative, as the cast needs an unsigned value.
    if (index >= count) return;
    const auto fraction = static_cast<float>(at - static_cast<double>(index));
    // The last frame has no successor and is blended with itself. Elsewhere position 2.25 takes
    // 0.75 of frame 2 and 0.25 of frame 3.
    const std::size_t after = std::min(index + 1, count - 1);
    auto sample = [&](std::size_t channel) {
        const auto& samples = chunk.buffer[channel];
        return samples[index] + (samples[after] - samples[index]) * fraction;
    };
    const int inputs = static_cast<int>(chunk.buffer.size());
    constexpr float half = 0.5f;
    constexpr float side = 0.7071067811865476f; // sqrt(1/2)
    if (inputs == channels) {
        for (int c = 0; c < channels; ++c)
            out[c] += gain * sample(c);
    } else if (inputs == 1) {
        // Mono reaches the left and right speakers alike.
        const float mono = gain * sample(0);
        for (int c = 0; c < std::min(channels, 2); ++c)
            out[c] += mono;
    } else if (channels == 1 && (inputs == 2 || inputs == 4 || inputs == 6)) {
        float mono = 0;
        if (inputs == 2) mono = half * (sample(0) + sample(1));
        if (inputs == 4) mono = 0.25f * (sample(0) + sample(1) + sample(2) + sample(3));
        // L R C LFE SL SR; the low-frequency channel is left out.
        if (inputs == 6)
            mono = side * (sample(0) + sample(1)) + sample(2) + half * (sample(4) + sample(5));
        out[0] += gain * mono;
    } else if (channels == 2 && inputs == 4) {
        // L R SL SR.
        out[0] += gain * half * (sample(0) + sample(2));
        out[1] += gain * half * (sample(1) + sample(3));
    } else if (channels == 2 && inputs == 6) {
        // The front channels keep full weight, so full-scale input in all of them can reach about
        // 2.41 per side before gain.
        const float centre = sample(2);
        out[0] += gain * (sample(0) + side * (centre + sample(4)));
        out[1] += gain * (sample(1) + side * (centre + sample(5)));
    } else {
        // Other layouts map channel by channel; the rest stays silent.
        for (int c = 0; c < std::min(channels, inputs); ++c)
            out[c] += gain * sample(c);
    }
}

void renderPlayer(const BufferPlayer& player, const GainParam& gain, int sampleRate, int64_t first,
                  std::size_t frames, std::vector<std::vector<float>>& output) {
    const int channels = static_cast<int>(output.size());
    const double rateOut = sampleRate;
    // Output frames whose time lies in [when, end).
    const auto begin =
        std::max<int64_t>(first, static_cast<int64_t>(std::ceil(player.when * rateOut)));
    // Rounding up at both ends lets players join without a gap or overlap: at 48000 Hz, if one
    // ends at 1.0 s and the next starts there, frame 48000 belongs to the second alone.
    const auto stop =
        std::min<int64_t>(first + static_cast<int64_t>(frames),
                          static_cast<int64_t>(std::ceil(player.endTime() * rateOut)));
    const double chunkRate = player.chunk->sampleRate;
    // Scratch for one frame, cleared each time because mixFrame adds. Output channels past the
    // eighth get nothing from this player.
    float mixed[8];
    const int mixedChannels = std::min(channels, 8);
    for (int64_t frame = begin; frame < stop; ++frame) {
        const double clock = static_cast<double>(frame) / rateOut;
        // The chunk's own rate is used here, which is what resamples it: offset 1, start 0.5, rate
        // 2 and clock 1 give second 2, or frame 88200 at 44100 Hz.
        const double position = (player.offset + (clock - player.when) * player.rate) * chunkRate;
        std::fill(mixed, mixed + mixedChannels, 0.0f);
        mixFrame(*player.chunk, position, static_cast<float>(gain.valueAt(clock)), mixedChannels,
                 mixed);
        // begin is at least first and stop at most first + frames, so the index stays below
        // frames; each output channel must hold that many samples.
        const auto at = static_cast<std::size_t>(frame - first);
        for (int c = 0; c < mixedChannels; ++c)
            output[c][at] += mixed[c];
    }
}

} // namespace ruvo
