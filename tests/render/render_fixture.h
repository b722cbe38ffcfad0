#pragma once

// Small frames and solid pictures for drawing tests, and the pixel probes.

#include "canvas.h"
#include "document.h"
#include "factories.h"
#include "visible_set.h"

#include <QImage>

#include <algorithm>
#include <cstdlib>

namespace ruvo::render::testing {

inline QImage blankFrame(int w, int h, QColor fill = Qt::transparent) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(fill);
    return image;
}

inline FrameSource solid(int w, int h, QColor color) {
    return {blankFrame(w, h, color), nullptr};
}

// A picture whose left half is one colour and right half another.
inline FrameSource halves(int w, int h, QColor left, QColor right) {
    QImage image = blankFrame(w, h, left);
    for (int y = 0; y < h; ++y)
        for (int x = w / 2; x < w; ++x)
            image.setPixelColor(x, y, right);
    return {image, nullptr};
}

// The largest difference of any channel between two images of one size.
inline int largestDifference(const QImage& a, const QImage& b) {
    int most = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                             std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return most;
}

// The mean absolute difference per channel (0-255, alpha included) between
// two images of one size.
inline double meanAbsoluteDifference(const QImage& a, const QImage& b) {
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            sum += std::abs(qRed(pa[x]) - qRed(pb[x])) + std::abs(qGreen(pa[x]) - qGreen(pb[x])) +
                   std::abs(qBlue(pa[x]) - qBlue(pb[x])) + std::abs(qAlpha(pa[x]) - qAlpha(pb[x]));
    }
    return sum / (4.0 * a.width() * a.height());
}

inline bool near(QColor a, QColor b, int tolerance = 3) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance &&
           std::abs(a.alpha() - b.alpha()) <= tolerance;
}

inline MediaItem clipItem(Micros start, Micros duration) {
    MediaItem item;
    item.id = newId();
    item.mediaId = "m";
    item.start = start;
    item.duration = duration;
    return item;
}

} // namespace ruvo::render::testing
