/*
 * Both setters ignore an unchanged value and otherwise go through the virtual invalidate, where a
 * subclass that keeps a drawn image can drop it before the repaint.
 */
#include "rounded_paint.h"

namespace ruvo {

RoundedPaint::RoundedPaint(qreal radius, QColor color, QQuickItem* parent)
    : QQuickPaintedItem(parent), m_radius(radius), m_color(color) {
    setAntialiasing(true);
}

void RoundedPaint::setRadius(qreal radius) {
    if (qFuzzyCompare(radius, m_radius)) return;
    m_radius = radius;
    invalidate();
}

void RoundedPaint::setColor(const QColor& color) {
    if (color == m_color) return;
    m_color = color;
    invalidate();
}

void RoundedPaint::invalidate() {
    emit changed();
    update();
}

} // namespace ruvo
