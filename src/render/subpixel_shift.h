#pragma once

// Moving a picture by a fraction of a pixel. QPainter draws an unscaled,
// unrotated image on whole pixels (an image at x = 67.5 lands at 68), so a
// picture that slides or shakes at its natural size would step by whole
// pixels where a browser interpolates; the canvas draws such an image
// through a copy resampled here and placed on whole pixels.

#include <QImage>

namespace ruvo::render {

// `image` (ARGB32_Premultiplied or RGB32; other formats are converted) moved
// right by fx and down by fy (each in [0, 1)), as bilinear sampling of the
// image drawn at that offset gives it: one pixel wider and taller, with
// transparency past the image's edges. ARGB32_Premultiplied.
QImage shiftedBy(const QImage& image, double fx, double fy);

} // namespace ruvo::render
