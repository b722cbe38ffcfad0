#include "loudness.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

namespace ruvo {

namespace {

// libebur128 takes interleaved frames; the buffer is fed in pieces of this.
constexpr std::size_t kFeedFrames = 4800;

// The limiter aims this far under the ceiling: the true peak read by other
// meters and the AAC encoder's rounding may each add a little.
constexpr double kCeilingMargin = 0.5; // dB
// How far ahead the limiter starts to lower the gain before a peak, and how
// fast it lets go after it.
constexpr double kLookahead = 0.002; // s
constexpr double kRelease = 0.08;    // s
// How many times the gain is raised after the limiter, and how close to the
// target is close enough.
constexpr int kRounds = 6;
constexpr double kClose = 0.1; // LU

// Reads between the samples four times per sample with a windowed sinc of
// twelve taps (from five samples before to six after), as BS.1770's true
// peak meter does.
constexpr int kPhases = 4;
constexpr int kTaps = 12;
constexpr int kBefore = 5;
constexpr int kAfter = kTaps - kBefore - 1;

struct Oversampler {
    float taps[kPhases - 1][kTaps];
    // The most any reading between samples can exceed the largest sample
    // within its taps.
    float gainBound = 0;
};

Oversampler makeOversampler() {
    Oversampler o;
    const double halfSpan = kTaps / 2.0 + 0.5;
    for (int p = 1; p < kPhases; ++p) {
        double sum = 0;
        for (int t = 0; t < kTaps; ++t) {
            const double x = double(t - kBefore) - double(p) / kPhases;
            const double pix = std::numbers::pi * x;
            const double window = 0.5 * (1 + std::cos(std::numbers::pi * x / halfSpan));
            o.taps[p - 1][t] = float(std::sin(pix) / pix * window);
            sum += std::abs(o.taps[p - 1][t]);
        }
        o.gainBound = std::max(o.gainBound, float(sum));
    }
    return o;
}

const Oversampler& oversampler() {
    static const Oversampler o = makeOversampler();
    return o;
}

struct MeterFreer {
    void operator()(ebur128_state* state) const { ebur128_destroy(&state); }
};

double fromDecibels(double decibels) {
    return std::pow(10.0, decibels / 20);
}

// The true peak of each frame over all channels: the sample and the three
// readings after it.
std::vector<float> framePeaks(const AudioBuffer& buffer) {
    const std::size_t frames = buffer.front().size();
    const Oversampler& o = oversampler();
    std::vector<float> peaks(frames, 0.0f);
    for (const auto& channel : buffer) {
        for (std::size_t n = 0; n < frames; ++n) {
            float peak = std::abs(channel[n]);
            if (n >= kBefore && n + kAfter < frames) {
                const float* around = channel.data() + n - kBefore;
                for (const auto& taps : o.taps) {
                    float value = 0;
                    for (int t = 0; t < kTaps; ++t)
                        value += taps[t] * around[t];
                    peak = std::max(peak, std::abs(value));
                }
            }
            peaks[n] = std::max(peaks[n], peak);
        }
    }
    return peaks;
}

// The limiter's gain for each frame, for peaks that must stay under
// `ceiling`: under every peak that passes it the gain is at most ceiling /
// peak over the whole reach of the readings around it; it falls over the
// look-ahead before and recovers with the release after. Empty when no peak
// passes.
std::vector<float> limiterGain(const std::vector<float>& peaks, float ceiling, int sampleRate) {
    const std::size_t frames = peaks.size();
    const auto ahead = std::size_t(std::lround(kLookahead * sampleRate));
    std::vector<float> gain(frames, 1.0f);
    bool any = false;
    for (std::size_t p = 0; p < frames; ++p) {
        if (peaks[p] <= ceiling) continue;
        any = true;
        const float needed = ceiling / peaks[p];
        // The averaging below looks back `ahead` frames from each frame that
        // the readings around p touch.
        const std::size_t from = p >= ahead + kBefore ? p - ahead - kBefore : 0;
        const std::size_t to = std::min(frames, p + kAfter + 1);
        for (std::size_t k = from; k < to; ++k)
            gain[k] = std::min(gain[k], needed);
    }
    if (!any) return {};
    // The held values are averaged over the look-ahead in place; the ring
    // keeps those the average still needs. Frames before the start hold
    // the first value, which is the lowest any peak near the start needs.
    std::vector<float> ring(ahead, gain.front());
    double sum = double(gain.front()) * double(ahead);
    const float recover = float(1 - std::exp(-1.0 / (kRelease * sampleRate)));
    float previous = 1;
    for (std::size_t n = 0; n < frames; ++n) {
        float& oldest = ring[n % ahead];
        sum += gain[n] - oldest;
        oldest = gain[n];
        const float smoothed = float(sum / double(ahead));
        gain[n] = std::min(smoothed, previous + (1 - previous) * recover);
        previous = gain[n];
    }
    return gain;
}

// The integrated loudness of the frames sample(channel, frame) gives.
template <class Sample>
std::optional<double> measure(unsigned channels, std::size_t frames, int sampleRate,
                              Sample sample) {
    std::unique_ptr<ebur128_state, MeterFreer> meter(
        ebur128_init(channels, unsigned(sampleRate), EBUR128_MODE_I));
    if (!meter) return std::nullopt;
    std::vector<float> interleaved(kFeedFrames * channels);
    for (std::size_t start = 0; start < frames; start += kFeedFrames) {
        const std::size_t count = std::min(kFeedFrames, frames - start);
        for (std::size_t i = 0; i < count; ++i)
            for (unsigned c = 0; c < channels; ++c)
                interleaved[i * channels + c] = sample(c, start + i);
        ebur128_add_frames_float(meter.get(), interleaved.data(), count);
    }
    double loudness = 0;
    if (ebur128_loudness_global(meter.get(), &loudness) != EBUR128_SUCCESS) return std::nullopt;
    if (!std::isfinite(loudness)) return std::nullopt;
    return loudness;
}

} // namespace

std::optional<double> integratedLoudness(const AudioBuffer& buffer, int sampleRate) {
    if (buffer.empty()) return std::nullopt;
    return measure(unsigned(buffer.size()), buffer.front().size(), sampleRate,
                   [&](unsigned c, std::size_t i) { return buffer[c][i]; });
}

void evenLoudness(AudioBuffer& buffer, int sampleRate) {
    const std::optional<double> loudness = integratedLoudness(buffer, sampleRate);
    if (!loudness) return;
    const std::vector<float> peaks = framePeaks(buffer);
    const auto ceiling = float(fromDecibels(kTruePeakCeiling - kCeilingMargin));
    // Where the limiter takes loud peaks down, and they carry much of the
    // loudness, the mix comes out quieter than aimed: the one gain is raised
    // by the shortfall until it lands.
    double lift = std::min(kMaxLift, kTargetLoudness - *loudness);
    std::vector<float> limit;
    for (int round = 0; round < kRounds; ++round) {
        const auto gain = float(fromDecibels(lift));
        limit = limiterGain(peaks, ceiling / gain, sampleRate);
        if (limit.empty()) break;
        const std::optional<double> reached =
            measure(unsigned(buffer.size()), peaks.size(), sampleRate,
                    [&](unsigned c, std::size_t i) { return buffer[c][i] * gain * limit[i]; });
        const double shortfall = kTargetLoudness - reached.value_or(kTargetLoudness);
        if (shortfall < kClose || lift >= kMaxLift || round + 1 == kRounds) break;
        lift = std::min(kMaxLift, lift + shortfall);
    }
    const auto gain = float(fromDecibels(lift));
    for (auto& channel : buffer)
        for (std::size_t n = 0; n < channel.size(); ++n)
            channel[n] *= limit.empty() ? gain : gain * limit[n];
}

} // namespace ruvo
