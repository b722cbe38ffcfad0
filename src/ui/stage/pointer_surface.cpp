/*
 * Pairs every signalled press with one release. m_down holds the pointers that are down: a press
 * is signalled only when its id is new there, a move only while it is there, and a release or
 * cancel only when it removes the id. Whichever ending comes first therefore wins, and a later one
 * for the same pointer stays silent.
 */
#include "pointer_surface.h"

namespace ruvo {

PointerSurface::PointerSurface(QQuickItem* parent) : QQuickItem(parent) {
    // Only left button presses are taken; other buttons are not delivered to this item.
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptTouchEvents(true);
}

void PointerSurface::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (!m_down.insert(kMouse).second) return;
    emit pressed(kMouse, event->position().x(), event->position().y());
}

void PointerSurface::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    if (m_down.contains(kMouse)) emit moved(kMouse, event->position().x(), event->position().y());
}

void PointerSurface::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (m_down.erase(kMouse)) emit released(kMouse, false);
}

void PointerSurface::mouseUngrabEvent() {
    cancel(false);
}

void PointerSurface::touchEvent(QTouchEvent* event) {
    // A cancel ends all touches at once, so the points are not looked at one by one.
    if (event->type() == QEvent::TouchCancel) {
        cancel(true);
        return;
    }
    for (const QEventPoint& point : event->points()) {
        const int id = point.id();
        switch (point.state()) {
        case QEventPoint::Pressed:
            if (m_down.insert(id).second) emit pressed(id, point.position().x(), point.position().y());
            break;
        case QEventPoint::Updated:
            if (m_down.contains(id)) emit moved(id, point.position().x(), point.position().y());
            break;
        case QEventPoint::Released:
            if (m_down.erase(id)) emit released(id, false);
            break;
        default:
            break;
        }
    }
    event->accept();
}

void PointerSurface::touchUngrabEvent() {
    cancel(true);
}

void PointerSurface::wheelEvent(QWheelEvent* event) {
    event->accept();
    emit wheeled(event->angleDelta().x(), event->angleDelta().y(),
                 event->modifiers().testFlag(Qt::ShiftModifier));
}

// With `touch` true this ends every touch point and leaves a held mouse button alone; with false
// it ends only the mouse.
void PointerSurface::cancel(bool touch) {
    // A release the window already delivered leaves nothing here to cancel.
    for (auto it = m_down.begin(); it != m_down.end();) {
        if ((*it == kMouse) == touch) {
            ++it;
            continue;
        }
        // The id is copied and taken out before the signal, so a handler already finds the pointer
        // up. erase() supplies the next position, as the erased iterator is no longer valid.
        const int id = *it;
        it = m_down.erase(it);
        emit released(id, true);
    }
}

} // namespace ruvo
