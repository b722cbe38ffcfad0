#pragma once

// One frame of the project: which items show at a time, and the whole frame
// painted from them. Pure functions of the project, the time and the size;
// they never change the project.

#include "canvas.h"
#include "visible_set.h"

#include <functional>
#include <optional>

namespace ruvo::render {

// For consecutive main-track items: how long a's transition overlaps b.
Micros transitionOverlap(const MediaItem& a, const MediaItem& b);

// The entries point into `project`, which must outlive the result.
VisibleSet visibleAt(const Project& project, Micros t);

// The picture of a clip, or nothing when it is not available yet.
using FrameFor = std::function<std::optional<FrameSource>(const MediaItem& clip)>;

// Paints the frame at t on a W x H canvas, asking frameFor at most once per
// clip id.
void drawFrame(Canvas& canvas, int W, int H, const Project& project, Micros t,
               const FrameFor& frameFor);

} // namespace ruvo::render
