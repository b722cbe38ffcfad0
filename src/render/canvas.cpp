#include "canvas.h"

#include "layer_blend.h"
#include "row_bands.h"
#include "subpixel_shift.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

#include <map>
#include <utility>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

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

namespace {

// The advance of a line of text. Captions measure the same words every
// frame, and each measurement shapes the text anew, so advances are kept.
double advanceOf(const QFont& font, const QString& text) {
    thread_local std::map<std::pair<QString, QString>, double> kept;
    std::pair<QString, QString> key(font.key(), text);
    if (const auto it = kept.find(key); it != kept.end()) return it->second;
    constexpr std::size_t kKept = 1024;
    if (kept.size() >= kKept) kept.clear();
    const double advance = QFontMetricsF(font).horizontalAdvance(text);
    kept.emplace(std::move(key), advance);
    return advance;
}

} // namespace

double Canvas::measureText(const QString& text) const {
    return advanceOf(m_state.font, text);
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

namespace {

// QPainter snaps a clip that is a plain rectangle to whole pixels, where a
// browser antialiases its edges (a wipe's moving edge, a VHS slice); the
// same rectangle with one more corner point is clipped as any other path,
// antialiased when the hint is on.
QPainterPath unsnapped(const QPainterPath& path) {
    QPainterPath box;
    box.addRect(path.boundingRect());
    if (path != box) return path;
    const QRectF r = path.boundingRect();
    QPainterPath out;
    out.moveTo(r.topLeft());
    out.lineTo((r.topLeft() + r.topRight()) / 2);
    out.lineTo(r.topRight());
    out.lineTo(r.bottomRight());
    out.lineTo(r.bottomLeft());
    out.closeSubpath();
    return out;
}

} // namespace

void Canvas::clip() {
    m_painter.setRenderHint(QPainter::Antialiasing, true);
    m_painter.setWorldTransform(m_state.transform);
    m_painter.setClipPath(unsnapped(m_path),
                          m_painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    const QPainterPath device = m_state.transform.map(m_path);
    m_state.clip = unsnapped(m_state.clip ? m_state.clip->intersected(device) : device);
}

namespace {

// The soft-light blend of straight colour values in [0, 1].
double softLight(double cb, double cs) {
    if (cs <= 0.5) return cb - (1 - 2 * cs) * cb * (1 - cb);
    const double d = cb <= 0.25 ? ((16 * cb - 12) * cb + 4) * cb : std::sqrt(cb);
    return cb + (2 * cs - 1) * (d - cb);
}

// How much of the unit span [i, i + 1] lies inside [lo, hi].
double spanCover(int i, double lo, double hi) {
    return std::clamp(std::min(hi, i + 1.0) - std::max(lo, static_cast<double>(i)), 0.0, 1.0);
}

} // namespace

bool Canvas::softLightRect(const QRectF& r) {
    const QTransform& t = m_state.transform;
    if (m_state.mode != QPainter::CompositionMode_SoftLight || !m_state.filter.empty() ||
        m_state.shadow.active() || m_state.fill.style() != Qt::SolidPattern ||
        m_painter.hasClipping() || t.type() > QTransform::TxScale ||
        (m_target.format() != QImage::Format_ARGB32_Premultiplied &&
         m_target.format() != QImage::Format_RGB32))
        return false;
    // QPainter's soft-light fill composites the whole rectangle through a
    // generic per-pixel path; over an opaque backdrop the blend of one colour
    // depends on each backdrop channel alone, so a table serves the inside
    // and only the edges and see-through pixels are worked out in full.
    const QRectF device = t.mapRect(r).normalized() & QRectF(m_target.rect());
    if (device.isEmpty()) return true;
    const QColor color = m_state.fill.color();
    const double as = color.alphaF() * m_state.alpha;
    const std::array<double, 3> cs{color.redF(), color.greenF(), color.blueF()};
    std::array<std::array<uchar, 256>, 3> opaque{};
    for (std::size_t c = 0; c < 3; ++c)
        for (std::size_t v = 0; v < 256; ++v) {
            const double cb = static_cast<double>(v) / 255;
            opaque[c][v] =
                static_cast<uchar>(std::lround(255 * (as * softLight(cb, cs[c]) + (1 - as) * cb)));
        }
    const int x0 = static_cast<int>(std::floor(device.left()));
    const int x1 = static_cast<int>(std::ceil(device.right()));
    const int y0 = static_cast<int>(std::floor(device.top()));
    const int y1 = static_cast<int>(std::ceil(device.bottom()));
    uchar* const bits = m_target.bits();
    const qsizetype lineBytes = m_target.bytesPerLine();
    const auto blend = [&](QRgb p, double cover) -> QRgb {
        const double ab = qAlpha(p) / 255.0;
        const double a = as * cover;
        const std::array<int, 3> channel{qRed(p), qGreen(p), qBlue(p)};
        std::array<int, 3> out{};
        for (std::size_t c = 0; c < 3; ++c) {
            const double cb = ab > 0 ? std::min(1.0, channel[c] / 255.0 / ab) : 0;
            const double mixed = (1 - ab) * cs[c] + ab * softLight(cb, cs[c]);
            out[c] = static_cast<int>(std::lround(255 * (a * mixed + (1 - a) * ab * cb)));
        }
        const int alpha = static_cast<int>(std::lround(255 * (a + ab * (1 - a))));
        return qRgba(std::min(out[0], alpha), std::min(out[1], alpha), std::min(out[2], alpha),
                     alpha);
    };
    std::vector<double> coverX(static_cast<std::size_t>(x1 - x0));
    for (int x = x0; x < x1; ++x)
        coverX[static_cast<std::size_t>(x - x0)] = spanCover(x, device.left(), device.right());
    // The columns every pixel of a whole row covers.
    const int whole0 = coverX.front() == 1 ? 0 : 1;
    const int whole1 = std::max(whole0, x1 - x0 - (coverX.back() == 1 ? 0 : 1));
    forRowBands(y1 - y0, static_cast<long long>(x1 - x0) * (y1 - y0), [&](int from, int to) {
        for (int y = y0 + from; y < y0 + to; ++y) {
            const double coverY = spanCover(y, device.top(), device.bottom());
            auto* line = reinterpret_cast<QRgb*>(bits + y * lineBytes) + x0;
            const auto edge = [&](int i) {
                line[i] = blend(line[i], coverY * coverX[static_cast<std::size_t>(i)]);
            };
            if (coverY < 1) {
                for (int i = 0; i < x1 - x0; ++i)
                    edge(i);
                continue;
            }
            for (int i = 0; i < whole0; ++i)
                edge(i);
            for (int i = whole0; i < whole1; ++i) {
                const QRgb p = line[i];
                line[i] = qAlpha(p) == 255 ? qRgba(opaque[0][qRed(p)], opaque[1][qGreen(p)],
                                                   opaque[2][qBlue(p)], 255)
                                           : blend(p, 1);
            }
            for (int i = whole1; i < x1 - x0; ++i)
                edge(i);
        }
    });
    return true;
}

bool Canvas::opaqueRect(const QRectF& r) {
    const QTransform& t = m_state.transform;
    if (m_state.mode != QPainter::CompositionMode_SourceOver || !m_state.filter.empty() ||
        m_state.shadow.active() || m_state.fill.style() != Qt::SolidPattern ||
        m_state.fill.color().alpha() != 255 || m_state.alpha != 1 || m_state.clip ||
        t.type() > QTransform::TxScale ||
        (m_target.format() != QImage::Format_ARGB32_Premultiplied &&
         m_target.format() != QImage::Format_RGB32))
        return false;
    // A frame-sized opaque fill is a plain store of one value; QPainter
    // hands it to its own thread pool, whose start costs more than the fill.
    const QRectF device = t.mapRect(r).normalized();
    const QRect whole = device.toRect();
    if (QRectF(whole) != device) return false;
    const QRect area = whole & m_target.rect();
    if (area.isEmpty()) return true;
    const QRgb value = m_state.fill.color().rgba();
    uchar* const bits = m_target.bits();
    const qsizetype lineBytes = m_target.bytesPerLine();
    forRowBands(area.height(), static_cast<long long>(area.width()) * area.height() / 4,
                [&](int from, int to) {
                    for (int y = area.top() + from; y < area.top() + to; ++y) {
                        auto* line = reinterpret_cast<QRgb*>(bits + y * lineBytes);
                        std::fill(line + area.left(), line + area.left() + area.width(), value);
                    }
                });
    return true;
}

void Canvas::fillRect(double x, double y, double w, double h) {
    passThrough();
    const QRectF r(x, y, w, h);
    if (opaqueRect(r) || softLightRect(r)) return;
    const QBrush brush = m_state.fill;
    paint(r, [&](QPainter& p) { p.fillRect(r, brush); });
}

namespace {

// The least blur reduction at which an image is drawn straight at the reduced
// scale: below it the full-size layer is cheap, and the brush's edge sampling
// would show through the blur.
constexpr int kReducedDraw = 4;

} // namespace

void Canvas::drawImage(const QImage& image, const QRectF& dest) {
    if (image.isNull() || dest.isEmpty()) return;
    // QPainter puts an unscaled, unrotated image on the nearest whole pixel;
    // at a fractional offset it is drawn through a copy resampled to that
    // offset instead, and a whole-pixel offset keeps the plain copy.
    const QTransform& t = m_state.transform;
    if (m_state.smoothing && t.type() <= QTransform::TxTranslate &&
        dest.size() == QSizeF(image.size())) {
        const QPointF at = t.map(dest.topLeft());
        const double fx = at.x() - std::floor(at.x()), fy = at.y() - std::floor(at.y());
        const auto whole = [](double f) { return f < 1.0 / 512 || f > 1 - 1.0 / 512; };
        if (!whole(fx) || !whole(fy)) {
            drawImage(shiftedBy(image, whole(fx) ? 0 : fx, whole(fy) ? 0 : fy),
                      QRectF(dest.topLeft() - QPointF(whole(fx) ? 0 : fx, whole(fy) ? 0 : fy),
                             QSizeF(image.size() + QSize(1, 1))));
            return;
        }
    }
    // Under a wide blur the picture is drawn straight at the blur's reduced
    // scale; an image shrunk below half its size is averaged first, as the
    // bilinear sampling would otherwise skip most of its pixels.
    const bool wide = blurReduction(largestBlur(m_state.filter)) >= kReducedDraw;
    paint(
        dest,
        [&](QPainter& p) {
            const QTransform& t = p.worldTransform();
            const double scale =
                std::min(std::hypot(t.m11(), t.m12()) * dest.width() / image.width(),
                         std::hypot(t.m21(), t.m22()) * dest.height() / image.height());
            const int k = wide && scale < 0.5 ? static_cast<int>(1 / scale) : 1;
            if (k < 2) {
                p.drawImage(dest, image);
                return;
            }
            // Filled as a path with the image as its brush: QPainter snaps the
            // edges of a scaled drawImage to whole pixels, which at this
            // scale would shift them by several pixels of the frame.
            // Only the blocks of the image that can reach the layer (with two
            // blocks to spare for the sampling) are averaged: a backdrop
            // enlarged past the frame shows little more than half of its
            // picture. The blocks keep their places on the whole image's grid.
            const QRectF seen =
                t.inverted().mapRect(QRectF(0, 0, p.device()->width(), p.device()->height()));
            const double toImageX = image.width() / dest.width();
            const double toImageY = image.height() / dest.height();
            const auto blockAt = [k](double v, int limit) {
                return std::clamp(static_cast<int>(std::floor(v / k)), 0, (limit + k - 1) / k);
            };
            const int bx0 = blockAt((seen.left() - dest.left()) * toImageX, image.width()) - 2;
            const int by0 = blockAt((seen.top() - dest.top()) * toImageY, image.height()) - 2;
            const int bx1 = blockAt((seen.right() - dest.left()) * toImageX, image.width()) + 3;
            const int by1 = blockAt((seen.bottom() - dest.top()) * toImageY, image.height()) + 3;
            const QRect part = QRect(QPoint(std::max(0, bx0) * k, std::max(0, by0) * k),
                                     QPoint(bx1 * k - 1, by1 * k - 1)) &
                               image.rect();
            if (part.isEmpty()) return;
            const QImage view(image.constBits() + part.top() * image.bytesPerLine() +
                                  part.left() * 4,
                              part.width(), part.height(), image.bytesPerLine(), image.format());
            const QImage small = reduced(view, k);
            QBrush brush(small);
            const QPointF at(dest.left() + part.left() / toImageX,
                             dest.top() + part.top() / toImageY);
            brush.setTransform(QTransform::fromScale(k / toImageX, k / toImageY) *
                               QTransform::fromTranslate(at.x(), at.y()));
            QPainterPath area;
            area.addRect(
                QRectF(at, QSizeF(small.width() * k / toImageX, small.height() * k / toImageY)));
            p.fillPath(area, brush);
        },
        {}, true);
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
        m_state.align == TextAlign::Center ? x - advanceOf(m_state.font, text) / 2 : x;
    const double size = m_state.font.pixelSize() > 0 ? m_state.font.pixelSize() : metrics.height();
    return {left, y + emMiddle(m_state.font) * size};
}

QRectF Canvas::textBounds(const QString& text, double x, double y, double extra) const {
    const QFontMetricsF metrics(m_state.font);
    const QPointF origin = textOrigin(text, x, y);
    return QRectF(origin.x(), origin.y() - metrics.ascent(), advanceOf(m_state.font, text),
                  metrics.height())
        .adjusted(-extra - metrics.height() * 0.3, -extra, extra + metrics.height() * 0.3, extra);
}

namespace {

QString transformKey(const QTransform& t) {
    return QStringLiteral("%1,%2,%3,%4,%5,%6")
        .arg(t.m11())
        .arg(t.m12())
        .arg(t.m21())
        .arg(t.m22())
        .arg(t.dx())
        .arg(t.dy());
}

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

// QPainter draws glyphs above a small size, and wide round-joined outlines of
// them, as antialiased paths, which costs several milliseconds per word; and
// captions draw the same words at the same place frame after frame. So such
// drawings are kept as device-space images, keyed by `key` (everything that
// shapes their pixels besides the transform) and the transform; a hit is one
// blit of identical pixels (the image sits at a whole-pixel offset of the
// same transform).
void drawKept(QPainter& painter, const QString& key, const QRectF& userBounds,
              const std::function<void(QPainter&)>& draw) {
    struct Kept {
        QImage image;
        QPoint at;
    };
    thread_local std::map<QString, Kept> cache;
    const QTransform t = painter.worldTransform();
    const QString fullKey = key + '|' + transformKey(t);
    auto it = cache.find(fullKey);
    if (it == cache.end()) {
        constexpr std::size_t kKept = 96;
        if (cache.size() >= kKept) cache.clear();
        const QRect device(0, 0, painter.device()->width(), painter.device()->height());
        const QRect box = t.mapRect(userBounds).toAlignedRect() & device;
        Kept kept{QImage(box.size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied),
                  box.topLeft()};
        kept.image.fill(Qt::transparent);
        QPainter kp(&kept.image);
        kp.setRenderHints(painter.renderHints());
        kp.setWorldTransform(t * QTransform::fromTranslate(-box.left(), -box.top()));
        draw(kp);
        kp.end();
        it = cache.emplace(fullKey, std::move(kept)).first;
    }
    painter.save();
    painter.resetTransform();
    // (without the hints, which would send the copy through the slow path)
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(it->second.at, it->second.image);
    painter.restore();
}

} // namespace

void Canvas::fillText(const QString& text, double x, double y) {
    const QPointF origin = textOrigin(text, x, y);
    const QFont font = m_state.font;
    const QBrush brush = m_state.fill;
    const QRectF bounds = textBounds(text, x, y, 0);
    const auto letters = [&](QPainter& p) {
        p.setFont(font);
        p.setPen(QPen(brush, 0));
        p.drawText(origin, text);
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
        bounds, [&](QPainter& p) { drawKept(p, key, bounds, letters); }, key);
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
            drawKept(p, key, bounds,
                     [&](QPainter& kp) { kp.strokePath(textOutline(text, font, origin), pen); });
        },
        key);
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

namespace {

// Cuts a kept full-scale layer down to its pixels that are not transparent:
// a layer has room for the whole blur around its drawing, and each frame
// composites it again.
void trimToInk(QImage& image, QRectF& at) {
    if (image.isNull() || QSizeF(image.size()) != at.size() ||
        image.format() != QImage::Format_ARGB32_Premultiplied)
        return;
    int top = image.height(), bottom = -1, left = image.width(), right = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        int x0 = 0;
        while (x0 < image.width() && qAlpha(line[x0]) == 0)
            ++x0;
        if (x0 == image.width()) continue;
        int x1 = image.width() - 1;
        while (qAlpha(line[x1]) == 0)
            --x1;
        top = std::min(top, y), bottom = y;
        left = std::min(left, x0), right = std::max(right, x1);
    }
    const QRect ink =
        bottom < 0 ? QRect(0, 0, 1, 1) : QRect(QPoint(left, top), QPoint(right, bottom));
    if (ink == image.rect()) return;
    image = image.copy(ink);
    at = QRectF(at.topLeft() + QPointF(ink.topLeft()), QSizeF(ink.size()));
}

} // namespace

void Canvas::paint(const QRectF& userBounds, const std::function<void(QPainter&)>& op,
                   const QString& reuseKey, bool isImage) {
    const Shadow& shadow = m_state.shadow;
    if (!shadow.active() && largestBlur(m_state.filter) == 0 && reuseKey.isEmpty() &&
        paintInBands(m_state.transform.mapRect(userBounds), op, isImage))
        return;
    if (m_state.filter.empty() && !shadow.active()) {
        configure(m_painter, m_state.transform);
        m_painter.setOpacity(m_state.alpha);
        m_painter.setCompositionMode(m_state.mode);
        op(m_painter);
        return;
    }

    // Shadowed captions repeat frame after frame, and blurring their
    // coverage costs far more than drawing them: such results are kept.
    thread_local std::map<QString, Filtered> kept;
    QString key;
    if (!reuseKey.isEmpty()) {
        key = reuseKey + '|' + transformKey(m_state.transform) +
              QStringLiteral("|%1,%2,%3,%4")
                  .arg(shadow.color.rgba())
                  .arg(shadow.blur)
                  .arg(shadow.x)
                  .arg(shadow.y);
        for (const auto& fn : m_state.filter)
            key += QStringLiteral("|%1:%2").arg(static_cast<int>(fn.kind)).arg(fn.amount);
    }
    const Filtered* result = nullptr;
    Filtered fresh;
    if (const auto it = key.isEmpty() ? kept.end() : kept.find(key); it != kept.end()) {
        result = &it->second;
    } else {
        if (!filtered(userBounds, op, isImage, fresh)) return;
        result = &fresh;
        if (!key.isEmpty()) {
            constexpr std::size_t kKept = 96;
            if (kept.size() >= kKept) kept.clear();
            trimToInk(fresh.cast, fresh.castAt);
            trimToInk(fresh.picture, fresh.pictureAt);
            result = &kept.emplace(key, std::move(fresh)).first->second;
        }
    }

    if (gathers(key)) {
        m_group->drawings.push_back(
            {key, result->cast, result->picture, result->castAt, result->pictureAt, m_state.alpha});
        return;
    }
    passThrough();
    if (!result->cast.isNull()) composite(result->cast, result->castAt);
    composite(result->picture, result->pictureAt);
}

bool Canvas::gathers(const QString& key) const {
    return m_group && !m_group->passedThrough && !key.isEmpty() &&
           m_state.mode == QPainter::CompositionMode_SourceOver && !m_state.clip;
}

void Canvas::compositeGathered(const QImage& image, const QRectF& at, double alpha) {
    const State state = m_state;
    m_state.alpha = alpha;
    m_state.mode = QPainter::CompositionMode_SourceOver;
    m_state.clip.reset();
    composite(image, at);
    m_state = state;
}

void Canvas::passThrough() {
    if (!m_group || m_group->passedThrough) return;
    m_group->passedThrough = true;
    for (const Gathered& g : m_group->drawings) {
        if (!g.cast.isNull()) compositeGathered(g.cast, g.castAt, g.alpha);
        compositeGathered(g.picture, g.pictureAt, g.alpha);
    }
    m_group->drawings.clear();
}

void Canvas::beginGroup() {
    endGroup();
    m_group.emplace();
}

void Canvas::endGroup() {
    if (!m_group) return;
    Group group = std::move(*m_group);
    m_group.reset();
    if (group.passedThrough || group.drawings.empty()) return;
    // Source-over is associative, so the drawings put together over
    // transparency and then composited once give what they give one by one.
    QString signature;
    QRectF bounds;
    for (const Gathered& g : group.drawings) {
        signature += g.key + QStringLiteral("|%1;").arg(g.alpha);
        bounds |= g.pictureAt;
        if (!g.cast.isNull()) bounds |= g.castAt;
    }
    struct Whole {
        QImage image;
        QRectF at;
    };
    thread_local std::map<QString, Whole> wholes;
    thread_local long long keptPixels = 0;
    auto it = wholes.find(signature);
    if (it == wholes.end()) {
        // A caption changes look each time a word lights up, so old groups
        // are soon of no use; at 4K a group may take megabytes.
        constexpr std::size_t kKept = 16;
        constexpr long long kKeptPixels = 8'000'000;
        const QRect box = bounds.toAlignedRect();
        keptPixels += static_cast<long long>(box.width()) * box.height();
        if (wholes.size() >= kKept || keptPixels > kKeptPixels) {
            wholes.clear();
            keptPixels = static_cast<long long>(box.width()) * box.height();
        }
        QImage image(box.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.translate(-box.topLeft());
        for (const Gathered& g : group.drawings) {
            p.setOpacity(g.alpha);
            for (const auto& [layer, at] :
                 {std::pair{&g.cast, g.castAt}, {&g.picture, g.pictureAt}}) {
                if (layer->isNull()) continue;
                p.setRenderHint(QPainter::SmoothPixmapTransform,
                                QSizeF(layer->size()) != at.size());
                p.drawImage(at, *layer);
            }
        }
        p.end();
        it = wholes.emplace(std::move(signature), Whole{std::move(image), QRectF(box)}).first;
    }
    compositeGathered(it->second.image, it->second.at, 1);
}

void Canvas::composite(const QImage& image, const QRectF& at) {
    // An enlarged layer (a blur run on a reduced copy) is blended by hand;
    // an unscaled one takes QPainter's own blend, which is as fast.
    const int factor = at.width() / std::max(1, image.width());
    if (factor > 1 && m_state.mode == QPainter::CompositionMode_SourceOver && !m_state.clip &&
        image.format() == QImage::Format_ARGB32_Premultiplied &&
        m_target.format() == QImage::Format_ARGB32_Premultiplied && at == QRectF(at.toRect()) &&
        QSizeF(image.size() * factor) == at.size()) {
        blendEnlarged(m_target, image, at.toRect().topLeft(), factor, m_state.alpha);
        return;
    }
    // A layer lies on whole pixels, so its edges need no antialiasing; and
    // with either hint on QPainter blends even an unscaled image through its
    // generic path, several times slower than a plain copy.
    const bool scaled = QSizeF(image.size()) != at.size();
    const auto draw = [&](QPainter& p, const QTransform& toDevice) {
        p.setTransform(toDevice);
        p.setOpacity(m_state.alpha);
        p.setCompositionMode(m_state.mode);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setRenderHint(QPainter::SmoothPixmapTransform, scaled);
        p.drawImage(at, image);
    };
    if (inBands(at, [&](QPainter& bp, const QRect& band) {
            draw(bp, QTransform::fromTranslate(0, -band.top()));
        }))
        return;
    draw(m_painter, QTransform());
}

namespace {

// A reusable image of at least `size` for this thread, for layers that live
// only during one drawing operation.
QImage scratchLayer(const QSize& size) {
    thread_local QImage store;
    if (store.width() < size.width() || store.height() < size.height())
        store = QImage(size.expandedTo(store.size()), QImage::Format_ARGB32_Premultiplied);
    return QImage(store.bits(), size.width(), size.height(), store.bytesPerLine(),
                  QImage::Format_ARGB32_Premultiplied);
}

} // namespace

bool Canvas::inBands(const QRectF& area, const std::function<void(QPainter&, const QRect&)>& draw,
                     bool costly) {
    QRect rows = area.toAlignedRect() & m_target.rect();
    if (m_state.clip) rows &= m_state.clip->boundingRect().toAlignedRect();
    // Below this QPainter's own single-threaded pass costs less than the
    // hand-over to the bands.
    const long long banded = costly ? 30000 : 150000;
    if (static_cast<long long>(rows.width()) * rows.height() < banded) return false;
    uchar* const bits = m_target.bits();
    const qsizetype lineBytes = m_target.bytesPerLine();
    forRowBands(rows.height(), static_cast<long long>(rows.width()) * rows.height() * 4,
                [&](int y0, int y1) {
                    const QRect band(rows.left(), rows.top() + y0, rows.width(), y1 - y0);
                    QImage view(bits + band.top() * lineBytes, m_target.width(), band.height(),
                                lineBytes, m_target.format());
                    QPainter bp(&view);
                    if (m_state.clip) {
                        bp.setRenderHint(QPainter::Antialiasing, true); // (as in clip())
                        bp.setClipPath(m_state.clip->translated(0, -band.top()));
                    }
                    draw(bp, band);
                });
    return true;
}

bool Canvas::paintInBands(const QRectF& device, const std::function<void(QPainter&)>& op,
                          bool costly) {
    // The drawing goes straight to the target, or, under colour filters
    // (which act on each pixel alone), through a layer of one band at a time.
    return inBands(
        device,
        [&](QPainter& bp, const QRect& band) {
            const QTransform toBand = m_state.transform * QTransform::fromTranslate(0, -band.top());
            bp.setOpacity(m_state.alpha);
            bp.setCompositionMode(m_state.mode);
            if (m_state.filter.empty()) {
                configure(bp, toBand);
                op(bp);
                return;
            }
            const QRect box = device.toAlignedRect() & band;
            if (box.isEmpty()) return;
            QImage layer = scratchLayer(box.size());
            layer.fill(Qt::transparent);
            {
                QPainter lp(&layer);
                configure(lp,
                          m_state.transform * QTransform::fromTranslate(-box.left(), -box.top()));
                op(lp);
            }
            applyFilter(layer, m_state.filter);
            bp.translate(0, -band.top());
            bp.drawImage(box.topLeft(), layer);
        },
        costly);
}

bool Canvas::filtered(const QRectF& userBounds, const std::function<void(QPainter&)>& op,
                      bool isImage, Filtered& out) const {
    const Shadow& shadow = m_state.shadow;
    // The operation is drawn alone into a layer over its device bounds, with
    // room for what blurs spread, then filtered and composited like one draw.
    const double blur = largestBlur(m_state.filter);
    const double shadowSigma = shadow.active() ? shadow.blur / 2 : 0;
    const double margin = std::ceil(3 * std::max(blur, shadowSigma)) + 2;
    QRectF device = m_state.transform.mapRect(userBounds);
    if (shadow.active()) device |= device.translated(shadow.x, shadow.y);
    // Only what can reach the frame, or the clip, needs drawing.
    QRectF frame = QRectF(m_target.rect());
    if (m_state.clip) frame &= m_state.clip->boundingRect();
    frame.adjust(-margin, -margin, margin, margin);
    device = device.adjusted(-margin, -margin, margin, margin) & frame;
    if (device.isEmpty()) return false;

    const QPointF origin(std::floor(device.left()), std::floor(device.top()));
    const int width = static_cast<int>(std::ceil(device.right() - origin.x()));
    const int height = static_cast<int>(std::ceil(device.bottom() - origin.y()));
    const int reduce = blurReduction(blur);
    const int drawn = isImage && reduce >= kReducedDraw ? reduce : 1;
    const QTransform toLayer = m_state.transform *
                               QTransform::fromTranslate(-origin.x(), -origin.y()) *
                               QTransform::fromScale(1.0 / drawn, 1.0 / drawn);
    // Drawn full-size, an image is averaged down for its blur band by band.
    const int shrink = isImage && drawn == 1 ? reduce : drawn;
    QImage layer((width + shrink - 1) / shrink, (height + shrink - 1) / shrink,
                 QImage::Format_ARGB32_Premultiplied);
    if (isImage && drawn == 1) {
        // A scaled image draw is the bulk of a filtered clip and QPainter
        // runs it on one thread, so bands of the layer are painted apart,
        // and averaged down while they are still in the cache.
        uchar* const bits = layer.bits();
        const qsizetype lineBytes = layer.bytesPerLine();
        forRowBands(layer.height(), static_cast<long long>(width) * height * 4,
                    [&](int y0, int y1) {
                        const int top = y0 * shrink;
                        const int rows = std::min(height, y1 * shrink) - top;
                        QImage band = shrink > 1 ? scratchLayer(QSize(width, rows))
                                                 : QImage(bits + y0 * lineBytes, width, rows,
                                                          lineBytes, layer.format());
                        band.fill(Qt::transparent);
                        {
                            QPainter lp(&band);
                            configure(lp, toLayer * QTransform::fromTranslate(0, -top));
                            op(lp);
                        }
                        if (shrink == 1) return;
                        const QImage part = reduced(band, shrink);
                        for (int y = 0; y < part.height(); ++y)
                            std::memcpy(bits + (y0 + y) * lineBytes, part.constScanLine(y),
                                        static_cast<std::size_t>(part.width()) * 4);
                    });
    } else {
        layer.fill(Qt::transparent);
        QPainter lp(&layer);
        configure(lp, toLayer);
        op(lp);
    }
    FilterChain chain = m_state.filter;
    if (reduce > 1) {
        if (shrink == 1) layer = reduced(layer, reduce);
        for (auto& fn : chain)
            if (fn.kind == FilterFunction::Kind::Blur) fn.amount = reducedSigma(fn.amount, reduce);
    }
    applyFilter(layer, chain);
    const QSize size = layer.size();
    out.pictureAt = QRectF(origin, QSizeF(size.width() * reduce, size.height() * reduce));
    if (shadow.active()) {
        // A shadow has one colour, so only the coverage is blurred.
        const int castReduce = blurReduction(shadowSigma / reduce);
        QImage cast = (castReduce > 1 ? reduced(layer, castReduce) : layer)
                          .convertToFormat(QImage::Format_Alpha8);
        gaussianBlur(cast, reducedSigma(shadowSigma / reduce, castReduce));
        out.castAt = QRectF(out.pictureAt.topLeft() + QPointF(shadow.x, shadow.y),
                            QSizeF(cast.width(), cast.height()) * (reduce * castReduce));
        out.cast = tinted(cast, shadow.color);
        // A shadow offset by a fraction of a pixel would be resampled at
        // every composite; at full scale it is resampled once here instead,
        // so that a kept shadow is a plain copy afterwards.
        const QPointF at = out.castAt.topLeft();
        const QPointF whole(std::floor(at.x()), std::floor(at.y()));
        if (reduce * castReduce == 1 && at != whole) {
            QImage shifted(out.cast.width() + 1, out.cast.height() + 1,
                           QImage::Format_ARGB32_Premultiplied);
            shifted.fill(Qt::transparent);
            QPainter sp(&shifted);
            sp.setRenderHint(QPainter::SmoothPixmapTransform, true);
            sp.drawImage(QRectF(at - whole, out.castAt.size()), out.cast);
            sp.end();
            out.cast = std::move(shifted);
            out.castAt = QRectF(whole, QSizeF(out.cast.size()));
        }
    }
    out.picture = std::move(layer);
    return true;
}

} // namespace ruvo::render
