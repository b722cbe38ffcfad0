#include "gradient_fill.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace ruvo {

namespace {

// A CSS linear gradient of `degrees`: the line runs through the centre and is
// long enough that the corners get the end colours.
QLinearGradient cssLinear(const QRectF& box, double degrees) {
    const double angle = degrees * M_PI / 180.0;
    const QPointF direction(std::sin(angle), -std::cos(angle));
    const double half =
        (std::abs(box.width() * direction.x()) + std::abs(box.height() * direction.y())) / 2;
    return QLinearGradient(box.center() - direction * half, box.center() + direction * half);
}

} // namespace

GradientFill::GradientFill(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void GradientFill::setKind(Kind kind) {
    if (kind == m_kind) return;
    m_kind = kind;
    emit changed();
    update();
}

void GradientFill::setRadius(qreal radius) {
    if (qFuzzyCompare(radius, m_radius)) return;
    m_radius = radius;
    emit changed();
    update();
}

void GradientFill::paint(QPainter* painter) {
    const QRectF box = boundingRect();
    if (box.isEmpty()) return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    QPainterPath shape;
    const qreal radius = std::min({m_radius, box.width() / 2, box.height() / 2});
    shape.addRoundedRect(box, radius, radius);
    if (m_kind == Kind::Brand) {
        QLinearGradient gradient = cssLinear(box, 135);
        gradient.setColorAt(0, QColor(0x22d3ff));
        gradient.setColorAt(0.55, QColor(0x2f6bff));
        gradient.setColorAt(1, QColor(0x2b3bff));
        painter->fillPath(shape, gradient);
        return;
    }
    // An ellipse of 120 % x 140 % of the box centred on its top-left corner:
    // a unit circle stretched by the brush transform.
    QRadialGradient gradient(QPointF(0, 0), 1);
    gradient.setColorAt(0, QColor(0x22d3ff));
    gradient.setColorAt(0.45, QColor(0x2f6bff));
    gradient.setColorAt(1, QColor(0x1b1f7a));
    QBrush brush(gradient);
    brush.setTransform(QTransform::fromScale(box.width() * 1.2, box.height() * 1.4));
    painter->fillPath(shape, brush);
}

} // namespace ruvo
