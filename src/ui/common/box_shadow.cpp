/*
 * Draws a blurred, tinted rounded box as a shadow. paint() fills the box into an alpha mask, inset
 * by reach() to leave room for the blur, softens it with blurAlpha() and colours it into m_cache.
 * Later paints only draw that image, until invalidate() clears it after a change of size or blur.
 */
#include "box_shadow.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace ruvo {

namespace {

// One running-sum box pass over `count` values `stride` apart.
void boxPass(uchar* line, int count, int stride, int radius, std::vector<uchar>& scratch) {
    // The line is overwritten as the window moves along it, while the sum must still subtract
    // original values; hence the copy.
    scratch.resize(std::size_t(count));
    for (int i = 0; i < count; ++i)
        scratch[std::size_t(i)] = line[i * stride];
    const int window = 2 * radius + 1;
    int sum = 0;
    for (int i = -radius; i <= radius; ++i)
        sum += (i >= 0 && i < count) ? scratch[std::size_t(i)] : 0;
    for (int i = 0; i < count; ++i) {
        // Divides by the full window even at the ends, where missing neighbours count as zero, so
        // edges fade out. With radius 1, the values 0, 90, 0 become 30, 30, 30.
        line[i * stride] = uchar(sum / window);
        const int leaving = i - radius;
        const int entering = i + radius + 1;
        if (leaving >= 0) sum -= scratch[std::size_t(leaving)];
        if (entering < count) sum += scratch[std::size_t(entering)];
    }
}

} // namespace

void blurAlpha(QImage& image, int radius) {
    // The passes treat each byte as one pixel, which holds for Alpha8. A radius of zero leaves the
    // mask sharp.
    if (radius < 1 || image.format() != QImage::Format_Alpha8) return;
    std::vector<uchar> scratch;
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < image.height(); ++y)
            boxPass(image.scanLine(y), image.width(), 1, radius, scratch);
        // Columns step by bytesPerLine(), not the width, because rows may be padded.
        for (int x = 0; x < image.width(); ++x)
            boxPass(image.bits() + x, image.height(), int(image.bytesPerLine()), radius, scratch);
    }
}

BoxShadow::BoxShadow(QQuickItem* parent) : RoundedPaint(18, QColor(0, 0, 0, 153), parent) {
    setAntialiasing(false);
    connect(this, &QQuickItem::widthChanged, this, &BoxShadow::invalidate);
    connect(this, &QQuickItem::heightChanged, this, &BoxShadow::invalidate);
}

void BoxShadow::setBlur(qreal blur) {
    if (qFuzzyCompare(blur, m_blur)) return;
    m_blur = blur;
    emit blurChanged();
    invalidate();
}

void BoxShadow::invalidate() {
    m_cache = QImage();
    RoundedPaint::invalidate();
}

void BoxShadow::paint(QPainter* painter) {
    // Rounded up so that a fractional size is still covered in full.
    const QSize size(int(std::ceil(width())), int(std::ceil(height())));
    if (size.isEmpty()) return;
    if (m_cache.isNull()) {
        QImage mask(size, QImage::Format_Alpha8);
        mask.fill(0);
        {
            QPainter shape(&mask);
            shape.setRenderHint(QPainter::Antialiasing);
            QPainterPath box;
            box.addRoundedRect(
                QRectF(QPointF(0, 0), size).adjusted(reach(), reach(), -reach(), -reach()),
                radius(), radius());
            shape.fillPath(box, Qt::black);
        }
        // Three box passes of radius r approximate a Gaussian of deviation
        // r; a CSS blur of B draws a Gaussian of deviation B / 2.
        blurAlpha(mask, int(std::lround(m_blur / 2)));
        m_cache = QImage(size, QImage::Format_ARGB32_Premultiplied);
        m_cache.fill(color());
        QPainter tint(&m_cache);
        // DestinationIn scales the flat colour by the mask's alpha: a colour alpha of 153 under a
        // mask value of 128 ends near 77.
        tint.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        tint.drawImage(0, 0, mask);
    }
    painter->drawImage(0, 0, m_cache);
}

} // namespace ruvo
