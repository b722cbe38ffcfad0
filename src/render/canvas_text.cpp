#include "canvas.h"

#include "shaped_text.h"

#include <QFontMetricsF>

namespace ruvo::render {

double Canvas::measureText(const QString& text) const {
    return m_cache.extent(m_state.font, text).advance;
}

QPointF Canvas::textOrigin(const QString& text, double x, double y) const {
    const QFontMetricsF metrics(m_state.font);
    const double left =
        m_state.align == TextAlign::Center ? x - m_cache.extent(m_state.font, text).advance / 2 : x;
    const double size = m_state.font.pixelSize() > 0 ? m_state.font.pixelSize() : metrics.height();
    return {left, y + m_cache.emMiddle(m_state.font) * size};
}

QRectF Canvas::textBounds(const QString& text, double x, double y, double extra) const {
    const RenderCache::Extent extent = m_cache.extent(m_state.font, text);
    const QPointF origin = textOrigin(text, x, y);
    const double height = extent.ascent + extent.descent;
    return QRectF(origin.x(), origin.y() - extent.ascent, extent.advance, height)
        .adjusted(-extra - height * 0.3, -extra, extra + height * 0.3, extra);
}

namespace {

// The glyph outlines of a line of text with its baseline starting at
// `origin`. Colour emoji have no outline and are left out: asking Qt for the
// path of a colour bitmap glyph (as QPainterPath::addText does) misplaces the
// rest of the line and stops that face drawing in colour afterwards.
QPainterPath textOutline(const QString& text, const QFont& font, const QPointF& origin) {
    QPainterPath path;
    for (const QGlyphRun& run : shapeText(text, font).runs) {
        const QRawFont raw = run.rawFont();
        if (isColorFace(raw)) continue;
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size(); ++i)
            path.addPath(raw.pathForGlyph(glyphs[i]).translated(positions[i] + origin));
    }
    return path;
}

// QPainter draws glyphs above a small size, and wide round-joined outlines of
// them, as antialiased paths, which costs several milliseconds per word; and
// captions draw the same words at the same place frame after frame. So such
// drawings are kept as device-space images, keyed by `key` (everything that
// shapes their pixels besides the transform) and the transform; a hit is one
// blit of identical pixels (the image sits at a whole-pixel offset of the
// same transform).
void drawKept(RenderCache& cache, QPainter& painter, const QString& key, const QRectF& userBounds,
              const std::function<void(QPainter&)>& draw) {
    const QTransform t = painter.worldTransform();
    const QString fullKey = key + '|' + transformKey(t);
    const RenderCache::Kept* kept = cache.find(RenderCache::Kind::Raster, fullKey);
    if (!kept) {
        const QRect device(0, 0, painter.device()->width(), painter.device()->height());
        const QRect box = t.mapRect(userBounds).toAlignedRect() & device;
        QImage image(box.size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter kp(&image);
        kp.setRenderHints(painter.renderHints());
        kp.setWorldTransform(t * QTransform::fromTranslate(-box.left(), -box.top()));
        draw(kp);
        kp.end();
        const QRectF at(box.topLeft(), QSizeF(image.size()));
        kept = &cache.keep(RenderCache::Kind::Raster, fullKey, {{}, {}, std::move(image), at});
    }
    painter.save();
    painter.resetTransform();
    // (without the hints, which would send the copy through the slow path)
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(kept->pictureAt.topLeft().toPoint(), kept->picture);
    painter.restore();
}

} // namespace

void Canvas::fillText(const QString& text, double x, double y) {
    const QPointF origin = textOrigin(text, x, y);
    const QFont font = m_state.font;
    const QBrush brush = m_state.fill;
    const QRectF bounds = textBounds(text, x, y, 0);
    const auto letters = [&](QPainter& p) {
        p.setPen(QPen(brush, 0));
        for (const QGlyphRun& run : shapeText(text, font).runs)
            p.drawGlyphRun(origin, run);
    };
    if (brush.style() != Qt::SolidPattern) {
        paint(bounds, letters);
        return;
    }
    const QString key = QStringLiteral("fill|%1|%2|%3|%4,%5")
                            .arg(text, font.key())
                            .arg(brush.color().rgba())
                            .arg(origin.x())
                            .arg(origin.y());
    paint(
        bounds, [&](QPainter& p) { drawKept(m_cache, p, key, bounds, letters); }, key);
}

void Canvas::strokeText(const QString& text, double x, double y) {
    const QPointF origin = textOrigin(text, x, y);
    const QFont font = m_state.font;
    const QPen pen(m_state.stroke, m_state.lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    const QRectF bounds = textBounds(text, x, y, m_state.lineWidth);
    const QString key = QStringLiteral("stroke|%1|%2|%3|%4|%5,%6")
                            .arg(text, font.key())
                            .arg(pen.widthF())
                            .arg(pen.color().rgba())
                            .arg(origin.x())
                            .arg(origin.y());
    paint(
        bounds,
        [&](QPainter& p) {
            drawKept(m_cache, p, key, bounds,
                     [&](QPainter& kp) { kp.strokePath(textOutline(text, font, origin), pen); });
        },
        key);
}

} // namespace ruvo::render
