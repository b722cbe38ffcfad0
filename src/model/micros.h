#pragma once

#include <cmath>

namespace ruvo {

// Document times in microseconds. A double, because a trim clamped against the
// source at a rate other than 1 keeps its unrounded quotient.
using Micros = double;

inline constexpr Micros kSecond = 1000000;

// The one rounding rule of the document: to the nearest integer, halves up.
inline double roundHalfUp(double value) {
    return std::floor(value + 0.5);
}

inline Micros toMicros(double seconds) {
    return roundHalfUp(seconds * kSecond);
}

} // namespace ruvo
