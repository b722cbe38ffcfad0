#include "copy_only_drops.h"

#include <QDropEvent>
#include <QScopedValueRollback>

namespace ruvo {

CopyOnlyDrops::CopyOnlyDrops(QQuickItem* parent) : WindowFilter(parent) {}

bool CopyOnlyDrops::eventFilter(QObject* watched, QEvent* event) {
    if (m_offering || !window()) return WindowFilter::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
        return offerCopy(*static_cast<QDragEnterEvent*>(event));
    case QEvent::DragMove:
        return offerCopy(*static_cast<QDragMoveEvent*>(event));
    case QEvent::Drop:
        return offerCopy(*static_cast<QDropEvent*>(event));
    default:
        return WindowFilter::eventFilter(watched, event);
    }
}

// The items answer an event like the source's that offers a copy alone; their
// answer goes back on the source's event, which goes no further. (Qt Quick
// would not carry an item's choice back on an enter event anyway, only
// whether it took the drag.)
template <class Event> bool CopyOnlyDrops::offerCopy(Event& offered) {
    if (!(offered.possibleActions() & Qt::CopyAction)) {
        offered.setDropAction(Qt::IgnoreAction);
        offered.ignore();
        return true;
    }
    Event copy(offered.position().toPoint(), Qt::CopyAction, offered.mimeData(), offered.buttons(),
               offered.modifiers());
    {
        const QScopedValueRollback offering(m_offering, true);
        QCoreApplication::sendEvent(window(), &copy);
    }
    offered.setDropAction(copy.isAccepted() ? Qt::CopyAction : Qt::IgnoreAction);
    offered.setAccepted(copy.isAccepted());
    return true;
}

} // namespace ruvo
