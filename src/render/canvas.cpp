#include "canvas.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

#include <map>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace ruvo::render {

namespace {

struct NamedMode {
    std::string_view name;
    QPainter::CompositionMode mode;
};

constexpr NamedMode kModes[] = {
    {"source-over", QPainter::CompositionMode_SourceOver},
    {"multiply", QPainter::CompositionMode_Multiply},
    {"screen", QPainter::CompositionMode_Screen},
    {"overlay", QPainter::CompositionMode_Overlay},
    {"darken", QPainter::CompositionMode_Darken},
    {"lighten", QPainter::CompositionMode_Lighten},
    {"color-dodge", QPainter::CompositionMode_ColorDodge},
    {"color-burn", QPainter::CompositionMode_ColorBurn},
    {"hard-light", QPainter::CompositionMode_HardLight},
    {"soft-light", QPainter::CompositionMode_SoftLight},
    {"difference", QPainter::CompositionMode_Difference},
    {"exclusion", QPainter::CompositionMode_Exclusion},
};

std::optional<double> number(std::string_view text) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<QColor> functionalColor(std::string_view args, bool withAlpha) {
    std::vector<double> parts;
    while (true) {
        const auto comma = args.find(',');
        const auto v = number(args.substr(0, comma));
        if (!v) return std::nullopt;
        parts.push_back(*v);
        if (comma == std::string_view::npos) break;
        args.remove_prefix(comma + 1);
    }
    if (parts.size() != (withAlpha ? 4u : 3u)) return std::nullopt;
    const auto channel = [](double v) {
        return std::clamp(static_cast<int>(std::lround(v)), 0, 255);
    };
    QColor color(channel(parts[0]), channel(parts[1]), channel(parts[2]));
    if (withAlpha) color.setAlphaF(static_cast<float>(std::clamp(parts[3], 0.0, 1.0)));
    return color;
}

} // namespace

std::optional<QColor> cssColor(std::string_view text) {
    if (text.starts_with('#')) {
        std::string hex(text.substr(1));
        if (hex.size() == 3 || hex.size() == 4) {
            std::string full;
            for (char c : hex)
                full += std::string(2, c);
            hex = full;
        }
        if (hex.size() != 6 && hex.size() != 8) return std::nullopt;
        unsigned value = 0;
        const auto [end, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), value, 16);
        if (ec != std::errc() || end != hex.data() + hex.size()) return std::nullopt;
        if (hex.size() == 6) return QColor(QRgb(0xff000000u | value));
        return QColor((value >> 24) & 0xff, (value >> 16) & 0xff, (value >> 8) & 0xff,
                      value & 0xff);
    }
    for (const bool withAlpha : {true, false}) {
        const std::string_view prefix = withAlpha ? "rgba(" : "rgb(";
        if (text.starts_with(prefix) && text.ends_with(')'))
            return functionalColor(text.substr(prefix.size(), text.size() - prefix.size() - 1),
                                   withAlpha);
    }
    return std::nullopt;
}

Canvas::Canvas(QImage& target) : m_target(target), m_painter(&target) {}

Canvas::~Canvas() = default;

void Canvas::save() {
    m_stack.push_back(m_state);
    m_painter.save();
}

void Canvas::restore() {
    if (m_stack.empty()) return;
    m_state = std::move(m_stack.back());
    m_stack.pop_back();
    m_painter.restore();
}

void Canvas::translate(double x, double y) {
    m_state.transform = QTransform::fromTranslate(x, y) * m_state.transform;
}

void Canvas::rotate(double degrees) {
    m_state.transform = QTransform().rotate(degrees) * m_state.transform;
}

void Canvas::scale(double sx, double sy) {
    m_state.transform = QTransform::fromScale(sx, sy) * m_state.transform;
}

void Canvas::setGlobalAlpha(double alpha) {
    // As the canvas does, values outside [0, 1] are ignored.
    if (alpha >= 0 && alpha <= 1) m_state.alpha = alpha;
}

void Canvas::setCompositeOperation(std::string_view op) {
    for (const auto& m : kModes)
        if (m.name == op) m_state.mode = m.mode;
}

void Canvas::setFilter(std::string_view text) {
    m_state.filter = parseFilter(text);
}

void Canvas::setShadow(const QColor& color, double blur, double offsetX, double offsetY) {
    m_state.shadow = {color, std::max(0.0, blur), offsetX, offsetY};
}

double Canvas::measureText(const QString& text) const {
    return QFontMetricsF(m_state.font).horizontalAdvance(text);
}

void Canvas::rect(double x, double y, double w, double h) {
    m_path.addRect(x, y, w, h);
}

void Canvas::roundRect(double x, double y, double w, double h, double radius) {
    m_path.addRoundedRect(x, y, w, h, radius, radius);
}

void Canvas::arc(double cx, double cy, double radius, double startRadians, double endRadians) {
    const QRectF box(cx - radius, cy - radius, 2 * radius, 2 * radius);
    const double start = -startRadians * 180 / M_PI;
    const double sweep = -(endRadians - startRadians) * 180 / M_PI;
    m_path.arcMoveTo(box, start);
    m_path.arcTo(box, start, sweep);
}

void Canvas::fill() {
    const QPainterPath path = m_path;
    const QBrush brush = m_state.fill;
    paint(path.boundingRect(), [&](QPainter& p) { p.fillPath(path, brush); });
}

void Canvas::clip() {
    m_painter.setWorldTransform(m_state.transform);
    m_painter.setClipPath(m_path, m_painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
}

void Canvas::fillRect(double x, double y, double w, double h) {
    const QRectF r(x, y, w, h);
    const QBrush brush = m_state.fill;
    paint(r, [&](QPainter& p) { p.fillRect(r, brush); });
}

void Canvas::drawImage(const QImage& image, const QRectF& dest) {
    if (image.isNull() || dest.isEmpty()) return;
    paint(dest, [&](QPainter& p) { p.drawImage(dest, image); });
}

namespace {

// Where the middle of the em box lies above the alphabetic baseline, as a
// fraction of the font size: browsers take the typographic ascent and descent
// scaled to add up to one em (OS/2 sTypoAscender and sTypoDescender), which
// for most faces differs from Qt's line ascent and descent.
double emMiddle(const QFont& font) {
    thread_local std::map<QString, double> cache;
    const QString key =
        font.family() + QString::number(font.weight()) + QString::number(font.italic());
    if (const auto it = cache.find(key); it != cache.end()) return it->second;
    const QRawFont raw = QRawFont::fromFont(font);
    const QByteArray os2 = raw.fontTable("OS/2");
    double middle = 0.5 * (QFontMetricsF(font).ascent() - QFontMetricsF(font).descent()) /
                    std::max(1, font.pixelSize());
    if (os2.size() >= 72) {
        const auto int16At = [&](int offset) {
            return static_cast<int16_t>((static_cast<uint8_t>(os2[offset]) << 8) |
                                        static_cast<uint8_t>(os2[offset + 1]));
        };
        const double ascent = int16At(68), descent = -int16At(70);
        if (ascent + descent > 0) middle = ascent / (ascent + descent) - 0.5;
    }
    return cache.emplace(key, middle).first->second;
}

} // namespace

QPointF Canvas::textOrigin(const QString& text, double x, double y) const {
    const QFontMetricsF metrics(m_state.font);
    const double left =
        m_state.align == TextAlign::Center ? x - metrics.horizontalAdvance(text) / 2 : x;
    const double size = m_state.font.pixelSize() > 0 ? m_state.font.pixelSize() : metrics.height();
    return {left, y + emMiddle(m_state.font) * size};
}

QRectF Canvas::textBounds(const QString& text, double x, double y, double extra) const {
    const QFontMetricsF metrics(m_state.font);
    const QPointF origin = textOrigin(text, x, y);
    return QRectF(origin.x(), origin.y() - metrics.ascent(), metrics.horizontalAdvance(text),
                  metrics.height())
        .adjusted(-extra - metrics.height() * 0.3, -extra, extra + metrics.height() * 0.3, extra);
}

void Canvas::fillText(const QString& text, double x, double y) {
    const QPointF origin = textOrigin(text, x, y);
    const QFont font = m_state.font;
    const QBrush brush = m_state.fill;
    paint(textBounds(text, x, y, 0), [&](QPainter& p) {
        p.setFont(font);
        p.setPen(QPen(brush, 0));
        p.drawText(origin, text);
    });
}

namespace {

bool isColorFace(const QRawFont& raw) {
    return !raw.fontTable("CBDT").isEmpty() || !raw.fontTable("COLR").isEmpty() ||
           !raw.fontTable("sbix").isEmpty();
}

// The glyph outlines of a line of text with its baseline starting at
// `origin`. Colour emoji have no outline and are left out: asking Qt for the
// path of a colour bitmap glyph (as QPainterPath::addText does) misplaces the
// rest of the line and stops that face drawing in colour afterwards.
QPainterPath textOutline(const QString& text, const QFont& font, const QPointF& origin) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    QPainterPath path;
    if (!line.isValid()) return path;
    const QPointF shift = origin - QPointF(0, line.ascent());
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QRawFont raw = run.rawFont();
        if (isColorFace(raw)) continue;
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size(); ++i)
            path.addPath(raw.pathForGlyph(glyphs[i]).translated(positions[i] + shift));
    }
    return path;
}

// Antialiased filling of a wide round-joined outline of glyphs costs QPainter
// several milliseconds per word, and subtitles draw the same words at the same
// place frame after frame. So strokes are kept as device-space images, keyed
// by everything that shapes their pixels; a hit is one blit of identical
// pixels (the image sits at a whole-pixel offset of the same transform).
void strokeCached(QPainter& painter, const QString& text, const QFont& font, const QPointF& origin,
                  const QPen& pen) {
    struct Stroke {
        QImage image;
        QPoint at;
    };
    thread_local std::map<QString, Stroke> cache;
    const QTransform t = painter.worldTransform();
    const QString key = QStringLiteral("%1|%2|%3|%4|%5,%6|%7,%8,%9,%10,%11,%12")
                            .arg(text, font.key())
                            .arg(pen.widthF())
                            .arg(pen.color().rgba())
                            .arg(origin.x())
                            .arg(origin.y())
                            .arg(t.m11())
                            .arg(t.m12())
                            .arg(t.m21())
                            .arg(t.m22())
                            .arg(t.dx())
                            .arg(t.dy());
    auto it = cache.find(key);
    if (it == cache.end()) {
        constexpr std::size_t kKept = 96;
        if (cache.size() >= kKept) cache.clear();
        const QPainterPath path = textOutline(text, font, origin);
        const QRect box =
            t.map(QPainterPathStroker(pen).createStroke(path)).boundingRect().toAlignedRect();
        Stroke stroke{
            QImage(box.size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied),
            box.topLeft()};
        stroke.image.fill(Qt::transparent);
        QPainter sp(&stroke.image);
        sp.setRenderHint(QPainter::Antialiasing, true);
        sp.setWorldTransform(t * QTransform::fromTranslate(-box.left(), -box.top()));
        sp.strokePath(path, pen);
        sp.end();
        it = cache.emplace(key, std::move(stroke)).first;
    }
    painter.save();
    painter.resetTransform();
    painter.drawImage(it->second.at, it->second.image);
    painter.restore();
}

} // namespace

void Canvas::strokeText(const QString& text, double x, double y) {
    const QPointF origin = textOrigin(text, x, y);
    const QFont font = m_state.font;
    const QPen pen(m_state.stroke, m_state.lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    paint(textBounds(text, x, y, m_state.lineWidth),
          [&](QPainter& p) { strokeCached(p, text, font, origin, pen); });
}

namespace {

// The colour at each pixel's coverage, premultiplied.
QImage tinted(const QImage& coverage, const QColor& color) {
    QImage out(coverage.size(), QImage::Format_ARGB32_Premultiplied);
    const QRgb base = color.rgba();
    for (int y = 0; y < coverage.height(); ++y) {
        const uchar* in = coverage.constScanLine(y);
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < coverage.width(); ++x) {
            const int a = qAlpha(base) * in[x] / 255;
            line[x] = qRgba(qRed(base) * a / 255, qGreen(base) * a / 255, qBlue(base) * a / 255, a);
        }
    }
    return out;
}

} // namespace

void Canvas::configure(QPainter& painter, const QTransform& transform) const {
    painter.setWorldTransform(transform);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, m_state.smoothing);
}

void Canvas::paint(const QRectF& userBounds, const std::function<void(QPainter&)>& op) {
    const Shadow& shadow = m_state.shadow;
    if (m_state.filter.empty() && !shadow.active()) {
        configure(m_painter, m_state.transform);
        m_painter.setOpacity(m_state.alpha);
        m_painter.setCompositionMode(m_state.mode);
        op(m_painter);
        return;
    }

    // The operation is drawn alone into a layer over its device bounds, with
    // room for what blurs spread, then filtered and composited like one draw.
    const double blur = largestBlur(m_state.filter);
    const double shadowSigma = shadow.active() ? shadow.blur / 2 : 0;
    const double margin = std::ceil(3 * std::max(blur, shadowSigma)) + 2;
    QRectF device = m_state.transform.mapRect(userBounds);
    if (shadow.active()) device |= device.translated(shadow.x, shadow.y);
    const QRectF frame = QRectF(m_target.rect()).adjusted(-margin, -margin, margin, margin);
    device = device.adjusted(-margin, -margin, margin, margin) & frame;
    if (device.isEmpty()) return;

    const QPointF origin(std::floor(device.left()), std::floor(device.top()));
    QImage layer(static_cast<int>(std::ceil(device.right() - origin.x())),
                 static_cast<int>(std::ceil(device.bottom() - origin.y())),
                 QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter lp(&layer);
        configure(lp, m_state.transform * QTransform::fromTranslate(-origin.x(), -origin.y()));
        op(lp);
    }
    const int reduce = blurReduction(blur);
    FilterChain chain = m_state.filter;
    if (reduce > 1) {
        layer = reduced(layer, reduce);
        for (auto& fn : chain)
            if (fn.kind == FilterFunction::Kind::Blur) fn.amount = reducedSigma(fn.amount, reduce);
    }
    applyFilter(layer, chain);
    const QSize size = layer.size();

    m_painter.resetTransform();
    m_painter.setOpacity(m_state.alpha);
    m_painter.setCompositionMode(m_state.mode);
    m_painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const QRectF target(origin, QSizeF(size.width() * reduce, size.height() * reduce));
    if (shadow.active()) {
        // A shadow has one colour, so only the coverage is blurred.
        const int castReduce = blurReduction(shadowSigma / reduce);
        QImage cast = (castReduce > 1 ? reduced(layer, castReduce) : layer)
                          .convertToFormat(QImage::Format_Alpha8);
        gaussianBlur(cast, reducedSigma(shadowSigma / reduce, castReduce));
        m_painter.drawImage(QRectF(target.topLeft() + QPointF(shadow.x, shadow.y),
                                   QSizeF(cast.width(), cast.height()) * (reduce * castReduce)),
                            tinted(cast, shadow.color));
    }
    m_painter.drawImage(target, layer);
}

} // namespace ruvo::render
