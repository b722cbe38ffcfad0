#pragma once

// The sound of an audio clip over 60 % of its height: the levels as bars
// centred on the middle line, or the decorative stripes until the levels
// are known. Interface thread only.

#include <QColor>
#include <QList>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace ruvo {

class WaveformItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(Waveform)
    Q_PROPERTY(QList<qreal> levels READ levels WRITE setLevels NOTIFY changed)
    // Where the first level is drawn, from the item's left edge.
    Q_PROPERTY(qreal levelsX READ levelsX WRITE setLevelsX NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
  public:
    explicit WaveformItem(QQuickItem* parent = nullptr);

    QList<qreal> levels() const { return m_levels; }
    void setLevels(const QList<qreal>& levels);
    qreal levelsX() const { return m_levelsX; }
    void setLevelsX(qreal x);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);

    void paint(QPainter* painter) override;

  signals:
    void changed();

  private:
    QList<qreal> m_levels;
    qreal m_levelsX = 0;
    QColor m_color = QColor(0x3f, 0xe0, 0xb5);
};

} // namespace ruvo
