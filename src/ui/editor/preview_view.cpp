/*
 * Hands finished frames to the Qt Quick scene graph and lends the window's frame callback to the
 * transport as its display refresh. present() stores a frame and asks for a repaint, and
 * updatePaintNode() later turns it into a texture. The transport has this item as its surface only
 * while the item is in a window; attach() settles that when the transport or the window changes.
 */
#include "preview_view.h"

#include <QQuickWindow>
#include <QSGImageNode>

namespace ruvo {

PreviewView::PreviewView(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents, true);
}

PreviewView::~PreviewView() {
    // The transport keeps a plain pointer to this item, so it has to let go while m_refreshes can
    // still take its cancel.
    if (m_transport) m_transport->setViewer(nullptr);
}

void PreviewView::setTransport(TransportController* transport) {
    if (transport == m_transport) return;
    if (m_transport) m_transport->setViewer(nullptr);
    m_transport = transport;
    emit transportChanged();
    attach();
}

void PreviewView::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    if (change != ItemSceneChange) return;
    // Otherwise the window left behind would go on running the callbacks too.
    if (m_window) disconnect(m_frameCallback);
    m_window = value.window;
    if (m_window)
        m_frameCallback = connect(m_window, &QQuickWindow::afterAnimating, this,
                                  &PreviewView::runRefreshes, Qt::DirectConnection);
    attach();
}

void PreviewView::attach() {
    if (!m_transport) return;
    m_transport->setViewer(m_window ? this : nullptr);
}

void PreviewView::geometryChange(const QRectF& now, const QRectF& before) {
    QQuickItem::geometryChange(now, before);
    if (m_transport && m_window && now.size() != before.size()) m_transport->viewerResized();
}

double PreviewView::pixelRatio() const {
    return m_window ? m_window->effectiveDevicePixelRatio() : 1.0;
}

int PreviewView::requestRefresh(std::function<void()> callback) {
    const int id = m_nextRefresh++;
    m_refreshes.emplace(id, std::move(callback));
    if (m_window) m_window->update();
    return id;
}

void PreviewView::cancelRefresh(int id) {
    m_refreshes.erase(id);
}

void PreviewView::runRefreshes() {
    // Requests made by these callbacks wait for the next frame.
    auto due = std::exchange(m_refreshes, {});
    // cancelRefresh() reaches only m_refreshes, so a request already moved into this batch still
    // runs.
    for (auto& [id, callback] : due)
        callback();
}

void PreviewView::present(const QImage& frame) {
    m_frame = frame;
    m_frameChanged = true;
    update();
    emit framePresented();
}

QSGNode* PreviewView::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    if (m_frame.isNull() || !window()) {
        delete old;
        return nullptr;
    }
    auto* node = static_cast<QSGImageNode*>(old);
    if (!node) {
        node = window()->createImageNode();
        // Each new frame brings a new texture; the node frees the one it replaces.
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
        // A new node has no texture, even when the frame itself is old.
        m_frameChanged = true;
    }
    if (m_frameChanged) {
        node->setTexture(window()->createTextureFromImage(m_frame));
        m_frameChanged = false;
    }
    // The frame is drawn at the pixel ratio, so it shows at its size in
    // layout units, centred.
    const double ratio = std::min(pixelRatio(), 2.0);
    // With the ratio capped at 2, a frame 1080 pixels wide takes 720 units at 1.5 and 540 at 3.
    const QSizeF shown(m_frame.width() / ratio, m_frame.height() / ratio);
    node->setRect(QRectF(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2),
                         shown));
    return node;
}

} // namespace ruvo
