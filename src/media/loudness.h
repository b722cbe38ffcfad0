#pragma once

// The loudness of a mix as the social networks measure it (EBU R128 / ITU-R
// BS.1770 integrated loudness, on libebur128) and the export's even
// loudness: one gain for the whole mix that brings it to -14 LUFS, and a
// true-peak limiter that holds it at -1 dBTP. The limiter only acts around
// the peaks that would pass the ceiling, so the mix is never squashed.
//
// Pure functions on a planar buffer; any thread.

#include "clip_audio.h"

#include <optional>

namespace ruvo {

inline constexpr double kTargetLoudness = -14.0; // LUFS
inline constexpr double kTruePeakCeiling = -1.0; // dBTP

// The integrated loudness in LUFS; nothing when the mix is silent (nothing
// passes the absolute gate of -70 LUFS). Channels are taken as left, right,
// centre, and so on.
std::optional<double> integratedLoudness(const AudioBuffer& buffer, int sampleRate);

// Near-silence (hum, room tone) is not lifted into a loud mix.
inline constexpr double kMaxLift = 30.0; // dB

// Brings the mix to kTargetLoudness with one gain, at most kMaxLift up, and
// limits what would then peak above kTruePeakCeiling, read four times
// oversampled. A silent mix stays untouched.
void evenLoudness(AudioBuffer& buffer, int sampleRate);

} // namespace ruvo
