#pragma once

// A soft shadow under a rounded box, as the theme's pop-up and glow shadows
// draw it. The item covers the box grown by `reach` on every side; the
// shadow is the box's shape blurred as a CSS blur of `blur` is (a Gaussian
// of half that deviation, made of three box passes). Interface thread only.

#include "rounded_paint.h"

#include <QImage>

namespace ruvo {

// `radius` is the box's corner radius, `color` the shadow's at its densest.
class BoxShadow : public RoundedPaint {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal blur READ blur WRITE setBlur NOTIFY blurChanged)
    Q_PROPERTY(qreal reach READ reach NOTIFY blurChanged)
  public:
    explicit BoxShadow(QQuickItem* parent = nullptr);

    qreal blur() const { return m_blur; }
    void setBlur(qreal blur);
    // How far the shadow spreads beyond the box: the support of the three
    // box passes, so that nothing is cut at the item's edge.
    qreal reach() const { return 1.5 * m_blur; }

    void paint(QPainter* painter) override;

  signals:
    void blurChanged();

  protected:
    void invalidate() override;

  private:
    qreal m_blur = 48;
    QImage m_cache;
};

// The alpha channel of `image` blurred in place by three box passes of
// `radius` pixels in each direction. Exposed for its test.
void blurAlpha(QImage& image, int radius);

} // namespace ruvo
