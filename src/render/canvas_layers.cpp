#include "canvas.h"

#include "layer_blend.h"
#include "row_bands.h"
#include "subpixel_shift.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace ruvo::render {

using Kind = RenderCache::Kind;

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
    const Filtered* result = key.isEmpty() ? nullptr : m_cache.find(Kind::Filtered, key);
    Filtered fresh;
    if (!result) {
        if (!filtered(userBounds, op, isImage, fresh)) return;
        result = &fresh;
        if (!key.isEmpty()) {
            trimToInk(fresh.cast, fresh.castAt);
            trimToInk(fresh.picture, fresh.pictureAt);
            result = &m_cache.keep(Kind::Filtered, key, std::move(fresh));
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
    const Filtered* whole = m_cache.find(Kind::Group, signature);
    if (!whole) {
        const QRect box = bounds.toAlignedRect();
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
        whole = &m_cache.keep(Kind::Group, signature, {{}, {}, std::move(image), QRectF(box)});
    }
    compositeGathered(whole->picture, whole->pictureAt, 1);
}

void Canvas::composite(const QImage& image, const QRectF& at) {
    // An enlarged layer (a blur run on a reduced copy) is blended by hand;
    // an unscaled one takes QPainter's own blend, which is as fast.
    const int factor = at.width() / std::max(1, image.width());
    if (factor > 1 && m_state.mode == QPainter::CompositionMode_SourceOver && !m_state.clip &&
        image.format() == QImage::Format_ARGB32_Premultiplied &&
        m_target.format() == QImage::Format_ARGB32_Premultiplied && at == QRectF(at.toRect()) &&
        QSizeF(image.size() * factor) == at.size()) {
        blendEnlarged(m_target, image, at.toRect().topLeft(), factor, m_state.alpha, m_cache);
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
            RenderCache::Scratch scratch(m_cache, box.size());
            QImage& layer = scratch.image();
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

std::optional<QRect> Canvas::layerArea(const QRectF& userBounds) const {
    const Shadow& shadow = m_state.shadow;
    // Room for what blurs spread around the drawing.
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
    if (device.isEmpty()) return std::nullopt;
    const QPoint origin(static_cast<int>(std::floor(device.left())),
                        static_cast<int>(std::floor(device.top())));
    return QRect(origin, QSize(static_cast<int>(std::ceil(device.right() - origin.x())),
                               static_cast<int>(std::ceil(device.bottom() - origin.y()))));
}

QImage Canvas::drawnLayer(const QRect& area, const std::function<void(QPainter&)>& op, bool isImage,
                          int reduce) const {
    const int width = area.width(), height = area.height();
    const int drawn = isImage && reduce >= kReducedDraw ? reduce : 1;
    const QTransform toLayer = m_state.transform *
                               QTransform::fromTranslate(-area.left(), -area.top()) *
                               QTransform::fromScale(1.0 / drawn, 1.0 / drawn);
    // Drawn full-size, an image is averaged down for its blur band by band.
    const int shrink = isImage && drawn == 1 ? reduce : drawn;
    QImage layer((width + shrink - 1) / shrink, (height + shrink - 1) / shrink,
                 QImage::Format_ARGB32_Premultiplied);
    if (!isImage || drawn > 1) {
        layer.fill(Qt::transparent);
        QPainter lp(&layer);
        configure(lp, toLayer);
        op(lp);
        lp.end();
        return reduce > drawn ? reduced(layer, reduce) : layer;
    }
    // A scaled image draw is the bulk of a filtered clip and QPainter runs it
    // on one thread, so bands of the layer are painted apart, and averaged
    // down while they are still in the cache.
    uchar* const bits = layer.bits();
    const qsizetype lineBytes = layer.bytesPerLine();
    forRowBands(layer.height(), static_cast<long long>(width) * height * 4, [&](int y0, int y1) {
        const int top = y0 * shrink;
        const int rows = std::min(height, y1 * shrink) - top;
        // (held by reference: a copy of the scratch view would detach from
        // it when painted)
        std::optional<RenderCache::Scratch> scratch;
        QImage direct;
        if (shrink > 1)
            scratch.emplace(m_cache, QSize(width, rows));
        else
            direct = QImage(bits + y0 * lineBytes, width, rows, lineBytes, layer.format());
        QImage& band = scratch ? scratch->image() : direct;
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
    return layer;
}

void Canvas::castShadow(const QImage& layer, int reduce, Filtered& out) const {
    const Shadow& shadow = m_state.shadow;
    // A shadow has one colour, so only the coverage is blurred.
    const double sigma = shadow.blur / 2 / reduce;
    const int castReduce = blurReduction(sigma);
    QImage cast = (castReduce > 1 ? reduced(layer, castReduce) : layer)
                      .convertToFormat(QImage::Format_Alpha8);
    gaussianBlur(cast, reducedSigma(sigma, castReduce));
    out.castAt = QRectF(out.pictureAt.topLeft() + QPointF(shadow.x, shadow.y),
                        QSizeF(cast.width(), cast.height()) * (reduce * castReduce));
    out.cast = tinted(cast, shadow.color);
    // A shadow offset by a fraction of a pixel would be resampled at every
    // composite; at full scale it is resampled once here instead, so that a
    // kept shadow is a plain copy afterwards.
    const QPointF at = out.castAt.topLeft();
    const QPointF whole(std::floor(at.x()), std::floor(at.y()));
    if (reduce * castReduce == 1 && at != whole) {
        out.cast = shiftedBy(out.cast, at.x() - whole.x(), at.y() - whole.y());
        out.castAt = QRectF(whole, QSizeF(out.cast.size()));
    }
}

bool Canvas::filtered(const QRectF& userBounds, const std::function<void(QPainter&)>& op,
                      bool isImage, Filtered& out) const {
    // The operation is drawn alone into a layer over its device bounds, with
    // room for what blurs spread, then filtered and composited like one draw.
    const std::optional<QRect> area = layerArea(userBounds);
    if (!area) return false;
    const int reduce = blurReduction(largestBlur(m_state.filter));
    QImage layer = drawnLayer(*area, op, isImage, reduce);
    FilterChain chain = m_state.filter;
    if (reduce > 1)
        for (auto& fn : chain)
            if (fn.kind == FilterFunction::Kind::Blur) fn.amount = reducedSigma(fn.amount, reduce);
    applyFilter(layer, chain);
    out.pictureAt = QRectF(area->topLeft(), QSizeF(layer.size() * reduce));
    if (m_state.shadow.active()) castShadow(layer, reduce, out);
    out.picture = std::move(layer);
    return true;
}

} // namespace ruvo::render
