#pragma once

// An item that sees the events of the window it is in before any item of the
// window does: a subclass overrides eventFilter(), which gets them while the
// item is in a window.

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

namespace ruvo {

class WindowFilter : public QQuickItem {
    Q_OBJECT
    QML_ANONYMOUS
  public:
    explicit WindowFilter(QQuickItem* parent = nullptr);

  protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;

  private:
    QPointer<QQuickWindow> m_window;
};

} // namespace ruvo
