#pragma once

// The theme's two gradients on a rounded rectangle: the brand gradient (135
// degrees, cyan to blue) of primary buttons and progress bars, and the radial
// hero gradient of the home screen's new-project card. Qt Quick's own
// Rectangle only draws vertical or horizontal gradients.
// Interface thread only.

#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace ruvo {

class GradientFill : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Kind kind READ kind WRITE setKind NOTIFY changed)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY changed)
  public:
    enum class Kind { Brand, Hero };
    Q_ENUM(Kind)

    explicit GradientFill(QQuickItem* parent = nullptr);

    Kind kind() const { return m_kind; }
    void setKind(Kind kind);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);

    void paint(QPainter* painter) override;

  signals:
    void changed();

  private:
    Kind m_kind = Kind::Brand;
    qreal m_radius = 0;
};

} // namespace ruvo
