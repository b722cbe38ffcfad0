#pragma once

// A painted item drawn from a rounded box of `radius` in `color`: the base of
// the shadow and the corner mask, which repaint whenever either changes.
// Interface thread only.

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace ruvo {

class RoundedPaint : public QQuickPaintedItem {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
  public:
    RoundedPaint(qreal radius, QColor color, QQuickItem* parent);

    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);

  signals:
    void changed();

  protected:
    // Drops what was drawn before and schedules a repaint.
    virtual void invalidate();

  private:
    qreal m_radius;
    QColor m_color;
};

} // namespace ruvo
