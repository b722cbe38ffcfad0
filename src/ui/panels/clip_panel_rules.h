#pragma once

// The numbers of the clip panels: slider scales, the limits of fades,
// animations and transitions, and the values a first choice starts at.
// Durations are in Micros, slider positions in the panel's own units.

#include "micros.h"

#include <string>

namespace ruvo::panels {

// The speed slider is log2 of the rate; a position means the power of two
// rounded to two decimals.
double rateAt(double position);
double positionOfRate(double rate);
// "0.25x", "1x", "1.5x".
std::string rateText(double rate);

// The longest fade in seconds: half the item, down to a tenth, at most 5.
double longestFade(Micros duration);
// The longest entry or exit animation in seconds: the item down to a tenth,
// within 0.2 and 3.
double longestAnimation(Micros duration);
// The longest transition in seconds: the shorter neighbour down to a tenth,
// within 0.2 and 2.
double longestTransition(Micros first, Micros second);

// The length a newly chosen animation or transition gets.
Micros firstAnimationDuration(double longest);
Micros firstTransitionDuration(double longest);

// A quarter turn more, wrapped into [-180, 180).
double turnedQuarter(double rotation);

} // namespace ruvo::panels
