#pragma once

#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QTransform>

#include <memory>

namespace ruvo {

// One decoded picture in square pixels, kept as the file stores it: a
// turned clip is turned where it is drawn, not copied turned at full size.
// Immutable once made, so any thread may draw it; the last holder of its
// pointer releases it.
struct VideoFrame {
    double timestamp = 0; // seconds on the file's timeline
    double duration = 0;
    QImage image; // Format_RGB32, as stored
    // Clockwise degrees (0, 90, 180 or 270) that bring `image` upright.
    int rotation = 0;

    // The upright size.
    int width() const { return rotation % 180 != 0 ? image.height() : image.width(); }
    int height() const { return rotation % 180 != 0 ? image.width() : image.height(); }
    // The picture upright; a turned copy only when it is stored turned.
    QImage upright() const {
        return rotation == 0 ? image : image.transformed(QTransform().rotate(rotation));
    }
    // Draws the picture upright into target.
    void draw(QPainter& painter, const QRectF& target) const {
        if (rotation == 0) return painter.drawImage(target, image);
        const bool quarterTurn = rotation % 180 != 0;
        const double w = quarterTurn ? target.height() : target.width();
        const double h = quarterTurn ? target.width() : target.height();
        painter.save();
        painter.translate(target.center());
        painter.rotate(rotation);
        painter.drawImage(QRectF(-w / 2, -h / 2, w, h), image);
        painter.restore();
    }
};

using FramePtr = std::shared_ptr<const VideoFrame>;

} // namespace ruvo
