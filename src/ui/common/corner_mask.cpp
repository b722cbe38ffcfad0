/*
 * Fills a path made of the item's rectangle and a rounded one inside it; under the odd-even rule
 * their overlap cancels out, leaving only the corners.
 */
#include "corner_mask.h"

#include <QPainter>
#include <QPainterPath>

namespace ruvo {

void CornerMask::paint(QPainter* painter) {
    const QRectF box = boundingRect();
    QPainterPath outside;
    outside.setFillRule(Qt::OddEvenFill);
    outside.addRect(box);
    outside.addRoundedRect(box, radius(), radius());
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(outside, color());
}

} // namespace ruvo
