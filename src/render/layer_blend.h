#pragma once

// Compositing of a layer that lies on whole pixels of the target and is
// enlarged by a whole factor: the blurred pictures and cast shadows of the
// canvas, whose blur ran on a reduced copy. QPainter draws such a layer
// through its generic transformed path on one thread; this does the same
// bilinear enlargement and source-over blend in bands.

#include "render_cache.h"

#include <QImage>
#include <QPoint>

namespace ruvo::render {

// Blends `layer` (ARGB32_Premultiplied), enlarged `factor` times, source-over
// onto `target` (ARGB32_Premultiplied) with its top-left corner at `at` and
// the global alpha `alpha`, as QPainter's smoothed drawImage onto that
// rectangle does: the same bilinear taps, with samples past the layer's
// edges repeating its edge pixels; the two round in other orders, so results
// differ by up to three levels per channel.
// The rows enlarged across are put in a scratch layer of `cache`.
void blendEnlarged(QImage& target, const QImage& layer, QPoint at, int factor, double alpha,
                   RenderCache& cache);

} // namespace ruvo::render
