#pragma once

// One icon of the set drawn at the item's size (20 px unless sized). It is
// decorative: the control that holds it carries the accessible name.
// Interface thread only.

#include <QColor>
#include <QQuickPaintedItem>
#include <QSvgRenderer>
#include <QtQml/qqmlregistration.h>

namespace ruvo {

class IconItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(Icon)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(qreal strokeWidth READ strokeWidth WRITE setStrokeWidth NOTIFY changed)
    Q_PROPERTY(bool known READ known NOTIFY changed)
  public:
    explicit IconItem(QQuickItem* parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString& name);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    qreal strokeWidth() const { return m_strokeWidth; }
    void setStrokeWidth(qreal width);
    bool known() const { return m_renderer.isValid(); }

    void paint(QPainter* painter) override;

  signals:
    void changed();

  private:
    void reload();

    QString m_name;
    QColor m_color = Qt::white;
    qreal m_strokeWidth = 1.75;
    QSvgRenderer m_renderer;
};

} // namespace ruvo
