// The even loudness on generated mixes, read back by libebur128's own
// true-peak meter (not the limiter's reading).

#include "loudness.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

namespace ruvo {
namespace {

constexpr int kRate = 48000;

// Two identical channels of `seconds` of f(t).
AudioBuffer generated(double seconds, const std::function<double(double)>& f) {
    // The product is truncated to whole frames: 4 seconds give 192000 frames in each channel.
    const auto frames = std::size_t(seconds * kRate);
    AudioBuffer buffer(2, std::vector<float>(frames));
    for (std::size_t i = 0; i < frames; ++i)
        buffer[0][i] = buffer[1][i] = float(f(double(i) / kRate));
    return buffer;
}

double sine(double frequency, double t) {
    return std::sin(2 * std::numbers::pi * frequency * t);
}

// Returns the higher true peak of the two channels in decibels relative to full scale. A linear
// peak of 1.0 gives 0 and 0.891 gives about -1; silence would give minus infinity.
double truePeakOf(const AudioBuffer& buffer) {
    ebur128_state* meter = ebur128_init(2, kRate, EBUR128_MODE_TRUE_PEAK);
    std::vector<float> interleaved;
    // The meter takes left and right alternating while the buffer holds each channel apart. The
    // count passed below is in frames, half the number of floats.
    for (std::size_t i = 0; i < buffer[0].size(); ++i)
        interleaved.insert(interleaved.end(), {buffer[0][i], buffer[1][i]});
    ebur128_add_frames_float(meter, interleaved.data(), buffer[0].size());
    double peak = 0;
    for (unsigned c = 0; c < 2; ++c) {
        double channel = 0;
        ebur128_true_peak(meter, c, &channel);
        peak = std::max(peak, channel);
    }
    ebur128_destroy(&meter);
    return 20 * std::log10(peak);
}

TEST(Loudness, OneGainAndALimiterBringEveryMixToMinus14LufsUnderMinus1Dbtp) {
    struct Case {
        const char* name;
        std::function<double(double)> f;
    };
    // The last case lies just under a quarter of the sample rate, so a cycle has about four
    // samples and its crests often fall between them, where a plain sample peak reads too low.
    const Case cases[] = {
        {"quiet tone", [](double t) { return 0.01 * sine(440, t); }},
        {"loud tone", [](double t) { return 0.99 * sine(1000, t); }},
        {"quiet tone with loud clicks",
         [](double t) {
             // True for the first 2 ms of each half second: 96 samples, eight times in the 4
             // seconds.
             const bool click = std::fmod(t, 0.5) < 0.002;
             return 0.03 * sine(220, t) + (click ? 0.95 * sine(3000, t) : 0);
         }},
        {"peaks between the samples", [](double t) { return 0.2 * sine(11999, t + 0.3); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioBuffer buffer = generated(4, c.f);
        evenLoudness(buffer, kRate);
        // The result is an optional, so the test must stop here if it is empty, before the next
        // line dereferences it.
        ASSERT_TRUE(integratedLoudness(buffer, kRate));
        EXPECT_NEAR(*integratedLoudness(buffer, kRate), kTargetLoudness, 0.5);
        EXPECT_LE(truePeakOf(buffer), kTruePeakCeiling);
    }
}

TEST(Loudness, SilenceStaysSilentAndNearSilenceIsNotLiftedIntoNoise) {
    AudioBuffer silence = generated(2, [](double) { return 0.0; });
    evenLoudness(silence, kRate);
    // Silence has no measurable loudness: the result is empty rather than a very low number.
    EXPECT_FALSE(integratedLoudness(silence, kRate));
    for (float sample : silence[0])
        ASSERT_EQ(sample, 0.0f);

    AudioBuffer hum = generated(2, [](double t) { return 0.0005 * sine(100, t); });
    const double before = *integratedLoudness(hum, kRate);
    evenLoudness(hum, kRate);
    // The hum peaks near -66 dB, too far down to reach the target, so the cap on the lift decides
    // the gain.
    EXPECT_NEAR(*integratedLoudness(hum, kRate), before + kMaxLift, 0.1);
}

} // namespace
} // namespace ruvo
