/*
 * Reads and writes the fields common to the item kinds through std::visit, and derives speed,
 * source time and project length from them.
 */
#include "item_time.h"

#include <algorithm>
#include <cstdio>

namespace ruvo {

const std::string& itemId(const Item& item) {
    // The explicit return type keeps the lambda from returning a copy, to which the reference
    // would dangle.
    return std::visit([](const auto& x) -> const std::string& { return x.id; }, item);
}

Micros itemStart(const Item& item) {
    return std::visit([](const auto& x) { return x.start; }, item);
}

Micros itemDuration(const Item& item) {
    return std::visit([](const auto& x) { return x.duration; }, item);
}

Micros& startOf(Item& item) {
    return std::visit([](auto& x) -> Micros& { return x.start; }, item);
}

Micros& durationOf(Item& item) {
    return std::visit([](auto& x) -> Micros& { return x.duration; }, item);
}

double speedFactor(const MediaItem& item) {
    return item.speed.kind == "constant" ? item.speed.rate : 1.0;
}

double speedFactor(const Item& item) {
    const auto* media = std::get_if<MediaItem>(&item);
    return media ? speedFactor(*media) : 1.0;
}

Micros sourceTimeAt(const MediaItem& item, Micros t) {
    if (item.freeze.value_or(false)) return item.in;
    // At rate 2, with in 2,000,000 and start 1,000,000, a t of 1,500,000 gives 3,000,000; only the
    // scaled offset is rounded, not in.
    return item.in + roundHalfUp((t - item.start) * speedFactor(item));
}

Micros projectDuration(const Project& project) {
    Micros end = 0;
    for (const auto& track : project.tracks)
        for (const auto& item : track->items)
            end = std::max(end, itemEnd(*item));
    return end;
}

std::string formatDuration(Micros micros) {
    // Rounding comes before the split, so 59,600,000 gives 60 seconds and "1:00", not "0:60".
    const auto seconds = static_cast<long long>(roundHalfUp(micros / kSecond));
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", seconds / 60, seconds % 60);
    return text;
}

} // namespace ruvo
