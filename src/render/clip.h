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

// The source's size once upright.
QSizeF uprightSize(const FrameSource& source);
// The source's picture upright; a turned copy only when it is stored turned,
// for the looks that read its pixels.
QImage uprightImage(const FrameSource& source);
// Draws the source upright into dest, turning it with the drawing.
void drawUpright(Canvas& canvas, const FrameSource& source, const QRectF& dest);

// Draws nothing when the clip is faded or scaled to nothing.
void drawClip(Canvas& canvas, int W, int H, const MediaEntry& entry, const FrameSource& source,
              Micros t);

} // namespace ruvo::render
