/*
 * Draws small filter previews on worker threads and hands them to Qt Quick items through a shared
 * cache. An item asks the cache for its tile whenever its asset, thumbnail, filter or size
 * changes. A miss returns a null image and starts the drawing; when that ends, the cache announces
 * the key and each item whose own key matches asks again. Both sides must therefore build the key
 * in the same way.
 */
#include "filter_tiles.h"

#include "canvas.h"
#include "looks.h"
#include "worker.h"

#include <QPainter>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>

namespace ruvo {

QImage decodeDataUrl(const QByteArray& url) {
    const qsizetype comma = url.indexOf(',');
    if (!url.startsWith("data:") || comma < 0) return {};
    return QImage::fromData(QByteArray::fromBase64(url.mid(comma + 1)));
}

QImage filterTile(const QImage& thumb, std::string_view filterId, int size) {
    QImage tile(size, size, QImage::Format_ARGB32_Premultiplied);
    tile.fill(Qt::black);
    if (thumb.isNull()) return tile;
    const QImage source = thumb.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The larger ratio fills the square and the overflow is cut evenly. A 160x90 thumb in an 80
    // tile scales by 0.89 to about 142x80, starting near x = -31.
    const double cover = std::max(double(size) / source.width(), double(size) / source.height());
    const double w = source.width() * cover, h = source.height() * cover;
    render::Canvas canvas(tile);
    canvas.setFilter(render::filterString(filterId));
    canvas.drawImage(source, QRectF((size - w) / 2, (size - h) / 2, w, h));
    if (const auto tint = render::filterTint(filterId)) {
        // The preset's filter is cleared first, or it would also alter the tint's colour.
        canvas.setFilter("");
        canvas.setCompositeOperation(tint->mode);
        canvas.setGlobalAlpha(std::min(1.0, tint->alpha * 1.6));
        canvas.setFillStyle(QBrush(*render::cssColor(tint->color)));
        canvas.fillRect(0, 0, size, size);
    }
    return tile;
}

FilterTileCache& FilterTileCache::instance() {
    static FilterTileCache cache;
    return cache;
}

QImage FilterTileCache::tile(const QString& assetId, const QString& thumb, const QString& filterId,
                             int size) {
    const QString key = assetId + '/' + filterId + '/' + QString::number(size);
    if (const auto kept = m_tiles.constFind(key); kept != m_tiles.constEnd()) return *kept;
    // A second request for a key being drawn starts no new work; the one ready signal serves every
    // waiting item.
    if (m_drawing.contains(key)) return {};
    m_drawing.insert(key);
    runOnWorker<QImage>(
        this,
        [thumb = thumb.toUtf8(), id = filterId.toStdString(), size] {
            return filterTile(decodeDataUrl(thumb), id, size);
        },
        [this, key](Outcome<QImage> outcome) {
            // Removed before the outcome is checked, so that a failed drawing can be requested
            // again.
            m_drawing.remove(key);
            if (!outcome.ok()) return;
            m_tiles.insert(key, *outcome.value);
            // A key is drawn only while it is absent from m_tiles, so it appears once in m_order,
            // and evicting the front drops the oldest tile.
            m_order.append(key);
            while (m_order.size() > kKept) m_tiles.remove(m_order.takeFirst());
            emit ready(key);
        });
    return {};
}

FilterTileItem::FilterTileItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    connect(&FilterTileCache::instance(), &FilterTileCache::ready, this, [this](const QString& k) {
        if (k == key()) request();
    });
}

void FilterTileItem::setAssetId(const QString& id) {
    if (id == m_assetId) return;
    m_assetId = id;
    emit changed();
    request();
}

void FilterTileItem::setThumb(const QString& thumb) {
    if (thumb == m_thumb) return;
    m_thumb = thumb;
    emit changed();
    request();
}

void FilterTileItem::setFilterId(const QString& id) {
    if (id == m_filterId) return;
    m_filterId = id;
    emit changed();
    request();
}

void FilterTileItem::geometryChange(const QRectF& now, const QRectF& before) {
    QQuickPaintedItem::geometryChange(now, before);
    // A move without a resize leaves the tile as it is.
    if (now.size() != before.size()) request();
}

QString FilterTileItem::key() const {
    return m_assetId + '/' + m_filterId + '/' + QString::number(int(std::ceil(width() * 2)));
}

// Replaces the picture at once, so a tile still being drawn leaves the item empty rather than
// showing the previous filter. A width of 40.3 asks for 81 pixels.
void FilterTileItem::request() {
    const int size = int(std::ceil(width() * 2)); // sharp on doubled pixels too
    const bool wasShown = shown();
    m_image = m_assetId.isEmpty() || m_thumb.isEmpty() || size <= 0
                  ? QImage()
                  : FilterTileCache::instance().tile(m_assetId, m_thumb, m_filterId, size);
    if (wasShown != shown()) emit shownChanged();
    update();
}

void FilterTileItem::paint(QPainter* painter) {
    if (m_image.isNull()) return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(boundingRect(), m_image);
}

} // namespace ruvo
