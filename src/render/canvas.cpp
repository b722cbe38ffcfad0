#include "canvas.h"

#include "row_bands.h"
#include "subpixel_shift.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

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

} // namespace

Canvas::Canvas(QImage& target, RenderCache& cache)
    : m_cache(cache), m_target(target), m_painter(&target) {}

Canvas::Canvas(QImage& target)
    : m_ownCache(std::make_unique<RenderCache>()), m_cache(*m_ownCache), m_target(target),
      m_painter(&target) {}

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

void Canvas::configure(QPainter& painter, const QTransform& transform) const {
    painter.setWorldTransform(transform);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, m_state.smoothing);
}

} // namespace ruvo::render
