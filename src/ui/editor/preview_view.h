#pragma once

// The viewer: a Qt Quick item that shows the frames the preview player
// draws, at the player's pixel size, and whose display refresh is the
// window's own frame callback (each request asks the window for a frame and
// runs once, after the window's animations, before the frame is drawn).
// Interface thread only.

#include "preview_player.h"
#include "transport_controller.h"

#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <map>

namespace ruvo {

class PreviewView : public QQuickItem, public PreviewSurface {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ruvo::TransportController* transport READ transport WRITE setTransport NOTIFY
                   transportChanged)
    // The pixel size of the frame shown, for tests and the screenshots.
    Q_PROPERTY(QSize frameSize READ frameSize NOTIFY framePresented)
  public:
    explicit PreviewView(QQuickItem* parent = nullptr);
    ~PreviewView() override;

    TransportController* transport() const { return m_transport; }
    void setTransport(TransportController* transport);
    QSize frameSize() const { return m_frame.size(); }
    // The frame shown now.
    const QImage& frame() const { return m_frame; }

    QSizeF box() const override { return size(); }
    double pixelRatio() const override;
    int requestRefresh(std::function<void()> callback) override;
    void cancelRefresh(int id) override;
    void present(const QImage& frame) override;

  signals:
    void transportChanged();
    void framePresented();

  protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void geometryChange(const QRectF& now, const QRectF& before) override;

  private:
    void attach();
    void runRefreshes();

    QPointer<TransportController> m_transport;
    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_frameCallback;
    std::map<int, std::function<void()>> m_refreshes;
    int m_nextRefresh = 1;
    QImage m_frame;
    bool m_frameChanged = false;
};

} // namespace ruvo
