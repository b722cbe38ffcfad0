#pragma once

// Paints the four corners outside a rounded rectangle in the colour behind
// it, so that a picture under it shows with rounded corners. The software
// scene graph clips to rectangles only. Interface thread only.

#include "rounded_paint.h"

namespace ruvo {

class CornerMask : public RoundedPaint {
    Q_OBJECT
    QML_ELEMENT
  public:
    explicit CornerMask(QQuickItem* parent = nullptr) : RoundedPaint(14, Qt::black, parent) {}

    void paint(QPainter* painter) override;
};

} // namespace ruvo
