/*
 * Moves this item's event filter along with it from window to window, using Qt's scene-change
 * notice.
 */
#include "window_filter.h"

namespace ruvo {

WindowFilter::WindowFilter(QQuickItem* parent) : QQuickItem(parent) {}

void WindowFilter::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    if (change != ItemSceneChange) return;
    if (m_window) m_window->removeEventFilter(this);
    // Null once the item has left its scene, so no window is filtered then.
    m_window = value.window;
    if (m_window) m_window->installEventFilter(this);
}

} // namespace ruvo
