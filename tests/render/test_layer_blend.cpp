/*
 * Draws the same small see-through layer onto two equal backdrops, once through blendEnlarged and
 * once through QPainter's smooth scaling, and compares the pixels. The painter's picture is the
 * reference, and the cases vary layer size, whole-number factor, position and opacity.
 */
#include "layer_blend.h"

#include "render_fixture.h"

#include <QPainter>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace ruvo::render {

using namespace testing;

namespace {

// A see-through layer with smooth parts and hard steps, as blurred pictures
// and cast shadows are.
QImage layerOf(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    std::mt19937 noise(3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The ramp runs from 0 to 255 across the width and the noise adds up to 31, so sums
            // past 255 wrap: 255 + 10 gives 9, a hard step. A width of one divides by 1, not 0.
            const int a = (x * 255 / std::max(1, w - 1) + static_cast<int>(noise() % 32)) % 256;
            image.setPixel(x, y, qPremultiply(qRgba((x * 40) % 256, (y * 25) % 256, 200, a)));
        }
    return image;
}

QImage backdrop(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb((x * 7) % 256, (y * 5) % 256, ((x + y) * 3) % 256));
    return image;
}

} // namespace

TEST(LayerBlend, MatchesThePaintersSmoothedDraw) {
    struct Case {
        QSize layer;
        int factor;
        QPoint at;
        double alpha;
    };
    // {17, 9} enlarged 6 times is 102 x 54 from (-30, -20), so it is cut at the left and top; {30,
    // 30} by 4 from (90, 90) runs past the right and bottom of the 120 x 100 backdrop.
    const Case cases[] = {
        {{40, 30}, 1, {5, 7}, 1},    {{40, 30}, 2, {-9, 3}, 1},   {{13, 11}, 3, {20, -4}, 0.3},
        {{17, 9}, 6, {-30, -20}, 1}, {{9, 12}, 12, {4, 2}, 0.75}, {{30, 30}, 4, {90, 90}, 1},
    };
    for (const Case& c : cases) {
        const QImage layer = layerOf(c.layer.width(), c.layer.height());
        QImage ours = backdrop(120, 100);
        QImage painted = ours;
        RenderCache cache;
        blendEnlarged(ours, layer, c.at, c.factor, c.alpha, cache);
        {
            QPainter p(&painted);
            p.setOpacity(c.alpha);
            p.setRenderHint(QPainter::SmoothPixmapTransform, true);
            p.drawImage(QRect(c.at, c.layer * c.factor), layer);
        }
        EXPECT_LE(largestDifference(ours, painted), 3) << c.factor << " at " << c.at.x();
    }
}

} // namespace ruvo::render
