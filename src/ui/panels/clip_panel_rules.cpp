/*
 * Converts slider positions and clip lengths into rates, limits and starting lengths. Limits come
 * out in seconds, and the functions for a first length take such a limit and return Micros.
 */
#include "clip_panel_rules.h"

#include "looks.h"

#include <algorithm>
#include <cmath>

namespace ruvo::panels {

namespace {

// Tenths of a second in a duration, rounded down; the small allowance keeps
// an exact 0.3 s from reading as 0.29999.
double tenthsDown(double micros) {
    return std::floor(micros / 100000.0 + 1e-9) / 10.0;
}

} // namespace

double rateAt(double position) {
    return std::round(std::pow(2.0, position) * 100.0) / 100.0;
}

double positionOfRate(double rate) {
    return std::log2(rate);
}

std::string rateText(double rate) {
    return render::shortDecimal(rate, 2) + "x";
}

double longestFade(Micros duration) {
    return std::min(5.0, tenthsDown(duration / 2.0));
}

double longestAnimation(Micros duration) {
    // The lower bound wins for very short items: 0.1 s still gives 0.2.
    return std::clamp(tenthsDown(duration), 0.2, 3.0);
}

double longestTransition(Micros first, Micros second) {
    return std::clamp(tenthsDown(std::min(first, second)), 0.2, 2.0);
}

Micros firstAnimationDuration(double longest) {
    return std::min<Micros>(500000, toMicros(longest));
}

Micros firstTransitionDuration(double longest) {
    return toMicros(std::min(0.5, longest));
}

// The inner fmod can be negative, so 360 is added before the second one. 90 becomes 360, then 0,
// and ends at -180, not 180.
double turnedQuarter(double rotation) {
    return std::fmod(std::fmod(rotation + 270.0, 360.0) + 360.0, 360.0) - 180.0;
}

} // namespace ruvo::panels
