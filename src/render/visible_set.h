#pragma once

// What shows at one time of the project: the media clips with the source time
// to decode for each, and the texts. Plain data, any thread.

#include "document.h"

#include <QImage>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ruvo::render {

struct ActiveTransition {
    std::string id;   // a transition id of the looks catalog
    double k = 0;     // progress, 0 <= k < 1
    std::string role; // "out" for the clip ending at the junction, "in" for the next
    bool operator==(const ActiveTransition&) const = default;
};

struct MediaEntry {
    const MediaItem* clip = nullptr; // points into the project it was listed from
    Micros srcT = 0;
    std::optional<ActiveTransition> trans;
};

struct VisibleSet {
    std::vector<MediaEntry> media;
    std::vector<const TextItem*> texts;
};

// A clip's picture, ARGB32_Premultiplied or RGB32 for speed, as stored:
// `rotation` (clockwise degrees, 0, 90, 180 or 270) brings it upright, and
// the drawing turns it, so a turned clip is not copied turned at full size.
// `owner` keeps alive whatever `image` may point into (a decoded frame's
// planes), so the picture stays valid while it is drawn.
struct FrameSource {
    QImage image;
    std::shared_ptr<const void> owner;
    int rotation = 0;
};

} // namespace ruvo::render
