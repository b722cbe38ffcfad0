#pragma once

#include <QImage>
#include <QPainter>
#include <QRectF>

#include <memory>

namespace ruvo {

// One decoded picture, upright (rotation metadata applied) and in square
// pixels. Immutable once made, so any thread may draw it; the last holder of
// its pointer releases it.
struct VideoFrame {
    double timestamp = 0; // seconds on the file's timeline
    double duration = 0;
    QImage image; // Format_RGB32

    int width() const { return image.width(); }
    int height() const { return image.height(); }
    void draw(QPainter& painter, const QRectF& target) const { painter.drawImage(target, image); }
};

using FramePtr = std::shared_ptr<const VideoFrame>;

} // namespace ruvo
