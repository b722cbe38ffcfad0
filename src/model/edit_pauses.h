#pragma once

// Taking the pauses out of the main lane. A change function: see
// edit_main_track.h for the contract it shares.

#include "document.h"

#include <utility>
#include <vector>

namespace ruvo {

// What is left around each cut, so that speech does not start or end abruptly.
inline constexpr Micros pauseAir = 100000;

struct PauseCuts {
    // Each removed span as it lay on the timeline before the edit, in time order.
    std::vector<std::pair<Micros, Micros>> cuts;
    Micros removed = 0;
};

// Removes from the main lane every pause between the subtitle words that is
// longer than `longerThan`, keeping pauseAir of it at each side.
PauseCuts removePauses(Project& project, Micros longerThan);

} // namespace ruvo
