#pragma once

// Drawing one visible media clip: fitted into the frame, posed by its
// transform, animations, effects and transition, filtered, and with its
// effect overlays inside its own rectangle.

#include "canvas.h"
#include "visible_set.h"

#include <QSizeF>

namespace ruvo::render {

// w0 x h0 fitted inside W x H (contain), then multiplied by scale.
QSizeF fitSize(double W, double H, double w0, double h0, double scale);

// Draws nothing when the clip is faded or scaled to nothing.
void drawClip(Canvas& canvas, int W, int H, const MediaEntry& entry, const FrameSource& source,
              Micros t);

} // namespace ruvo::render
