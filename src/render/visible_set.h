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

// A clip's picture in display orientation, ARGB32_Premultiplied or RGB32 for
// speed. `owner` keeps alive whatever `image` may point into (a decoded
// frame's planes), so the picture stays valid while it is drawn.
struct FrameSource {
    QImage image;
    std::shared_ptr<const void> owner;
};

} // namespace ruvo::render
