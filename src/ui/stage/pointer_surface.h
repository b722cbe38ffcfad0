#pragma once

// A transparent item that takes every mouse, touch and wheel event over it
// for itself (no click reaches what lies behind, no platform panning starts)
// and passes them on as plain pointer signals in its own coordinates. A
// pointer the window takes away arrives as `released` with `cancelled`.
// The mouse is pointer -1; touch points keep their own ids.

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <set>

namespace ruvo {

class PointerSurface : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
  public:
    explicit PointerSurface(QQuickItem* parent = nullptr);

  signals:
    void pressed(int pointer, double x, double y);
    void moved(int pointer, double x, double y);
    void released(int pointer, bool cancelled);
    void wheeled(double dx, double dy, bool shift);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseUngrabEvent() override;
    void touchEvent(QTouchEvent* event) override;
    void touchUngrabEvent() override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    void cancel(bool touch);

    static constexpr int kMouse = -1;
    std::set<int> m_down;
};

} // namespace ruvo
