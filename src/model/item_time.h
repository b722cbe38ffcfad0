#pragma once

// The small derived rules every subsystem shares: an item's identity and
// extent, a media item's rate and its source time at a project time.

#include "document.h"

namespace ruvo {

const std::string& itemId(const Item& item);
Micros itemStart(const Item& item);
Micros itemDuration(const Item& item);
inline Micros itemEnd(const Item& item) {
    return itemStart(item) + itemDuration(item);
}

// For edit operations on a working copy.
Micros& startOf(Item& item);
Micros& durationOf(Item& item);

// The factor of a constant speed, else 1; text items have none.
double speedFactor(const Item& item);
double speedFactor(const MediaItem& item);

// The position in the media file shown at project time t. Callers clamp t
// into the item where they need to.
Micros sourceTimeAt(const MediaItem& item, Micros t);

// The largest item end over every track, hidden and muted ones included.
Micros projectDuration(const Project& project);

// "m:ss" of the rounded whole seconds, minutes not padded (one hour is 60:00).
std::string formatDuration(Micros micros);

} // namespace ruvo
