/*
 * Each setter that sees a new value rebuilds the SVG text through iconSvg and loads it into the
 * renderer, which paint later stretches over the item's bounds.
 */
#include "icon_item.h"

#include "icon_set.h"

#include <QPainter>

namespace ruvo {

IconItem::IconItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setImplicitSize(20, 20);
    setAntialiasing(true);
}

void IconItem::setName(const QString& name) {
    if (name == m_name) return;
    m_name = name;
    reload();
}

void IconItem::setColor(const QColor& color) {
    if (color == m_color) return;
    m_color = color;
    reload();
}

void IconItem::setStrokeWidth(qreal width) {
    if (qFuzzyCompare(width, m_strokeWidth)) return;
    m_strokeWidth = width;
    reload();
}

void IconItem::reload() {
    const auto svg = iconSvg(m_name, m_color, m_strokeWidth);
    // An unknown name loads an empty document, which leaves the renderer invalid: known turns
    // false and paint draws nothing instead of the previous icon.
    m_renderer.load(svg.value_or(QByteArray()));
    if (!svg && !m_name.isEmpty()) qWarning("[iconos] no existe el icono %s", qPrintable(m_name));
    emit changed();
    update();
}

void IconItem::paint(QPainter* painter) {
    if (!m_renderer.isValid()) return;
    painter->setRenderHint(QPainter::Antialiasing);
    m_renderer.render(painter, boundingRect());
}

} // namespace ruvo
