/*
 * Draws an audio clip's levels from three stored values and the item's own size. Each setter
 * ignores an equal value; otherwise it stores the new one, emits the shared changed signal and
 * asks for a repaint.
 */
#include "waveform_item.h"

#include "timeline_layout.h"

#include <QPainter>

#include <cmath>

namespace ruvo {

WaveformItem::WaveformItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void WaveformItem::setLevels(const QList<qreal>& levels) {
    if (levels == m_levels) return;
    m_levels = levels;
    emit changed();
    update();
}

void WaveformItem::setLevelsX(qreal x) {
    if (x == m_levelsX) return;
    m_levelsX = x;
    emit changed();
    update();
}

void WaveformItem::setColor(const QColor& color) {
    if (color == m_color) return;
    m_color = color;
    emit changed();
    update();
}

void WaveformItem::paint(QPainter* painter) {
    const qreal band = height() * 0.6;
    const qreal middle = height() / 2;
    painter->setPen(Qt::NoPen);
    painter->setBrush(m_color);
    if (m_levels.isEmpty()) {
        // Stripes of a sound not yet measured.
        painter->setOpacity(0.55);
        for (qreal x = 2; x < width(); x += 5)
            painter->drawRect(QRectF(x, middle - band / 2, 2, band));
        return;
    }
    constexpr qreal column = timeline::kWaveColumn;
    // Skips the bars left of the item: with levelsX at -10 and 3-pixel columns, floor(3.33) starts
    // at index 3, drawn at x = -1. A positive levelsX gives a negative quotient, held at 0.
    const auto first = static_cast<qsizetype>(std::max(0.0, std::floor(-m_levelsX / column)));
    for (qsizetype i = first; i < m_levels.size(); ++i) {
        const qreal x = m_levelsX + static_cast<qreal>(i) * column;
        if (x > width()) break;
        // A silent column still shows a line one pixel high.
        const qreal bar = std::max<qreal>(1, m_levels[i] * band);
        painter->drawRect(QRectF(x, middle - bar / 2, column - 1, bar));
    }
}

} // namespace ruvo
