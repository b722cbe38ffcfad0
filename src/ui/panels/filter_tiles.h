#pragma once

// The filter panel's preview tiles: an asset's thumbnail drawn through a
// filter preset's chain by the drawing engine's canvas, with the preset's
// tint laid over it in its blend mode (at 1.6 times its alpha, so that a
// small tile shows it). Tiles are drawn on worker threads and kept per asset
// and filter, so reopening the panel or selecting another clip of the same
// asset shows them at once.

#include <QHash>
#include <QImage>
#include <QObject>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include <string_view>

namespace ruvo {

// A size x size tile of `thumb` (cover-fitted) through the preset `filterId`
// at intensity 1. Any thread.
QImage filterTile(const QImage& thumb, std::string_view filterId, int size);
// The picture of a "data:image/...;base64," URL, or a null image. Any thread.
QImage decodeDataUrl(const QByteArray& url);

// The kept tiles and the tiles being drawn. Interface thread only.
class FilterTileCache : public QObject {
    Q_OBJECT
  public:
    static FilterTileCache& instance();
    // The tile when it is drawn; otherwise starts drawing it (once) and
    // emits ready(key) when it is.
    QImage tile(const QString& assetId, const QString& thumb, const QString& filterId, int size);
    // How many tiles are kept; the oldest go first past this many.
    static constexpr int kKept = 13 * 12;

  signals:
    void ready(const QString& key);

  private:
    QHash<QString, QImage> m_tiles;
    QStringList m_order;
    QSet<QString> m_drawing;
};

class FilterTileItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(FilterTile)
    Q_PROPERTY(QString assetId READ assetId WRITE setAssetId NOTIFY changed)
    Q_PROPERTY(QString thumb READ thumb WRITE setThumb NOTIFY changed)
    Q_PROPERTY(QString filterId READ filterId WRITE setFilterId NOTIFY changed)
    // Whether the tile's picture is drawn and shown.
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
  public:
    explicit FilterTileItem(QQuickItem* parent = nullptr);
    QString assetId() const { return m_assetId; }
    void setAssetId(const QString& id);
    QString thumb() const { return m_thumb; }
    void setThumb(const QString& thumb);
    QString filterId() const { return m_filterId; }
    void setFilterId(const QString& id);
    bool shown() const { return !m_image.isNull(); }
    // The picture shown, for tests.
    Q_INVOKABLE QImage picture() const { return m_image; }

    void paint(QPainter* painter) override;

  signals:
    void changed();
    void shownChanged();

  protected:
    void geometryChange(const QRectF& now, const QRectF& before) override;

  private:
    void request();
    QString key() const;

    QString m_assetId, m_thumb, m_filterId;
    QImage m_image;
};

} // namespace ruvo
