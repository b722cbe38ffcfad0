/*
 * Catches key presses on the window before its items get them and offers them to the editing
 * controller, unless a field or slider that uses keys itself has the focus.
 */
#include "window_keys.h"

#include <QKeyEvent>
#include <QQuickWindow>

namespace ruvo {

WindowKeys::WindowKeys(QQuickItem* parent) : WindowFilter(parent) {}

bool WindowKeys::takesKeys(const QQuickItem* item) {
    // A field on its way out with a closing sheet keeps the focus a moment.
    if (!item || !item->isVisible() || item->opacity() == 0) return false;
    // Focus may sit on an item inside a control, so the parents are tested too.
    for (; item; item = item->parentItem()) {
        if (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit") ||
            item->inherits("QQuickSlider") || item->inherits("QQuickRangeSlider") ||
            item->inherits("QQuickSpinBox"))
            return true;
    }
    return false;
}

bool WindowKeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !m_editing || !isVisible() || !window())
        return WindowFilter::eventFilter(watched, event);
    // False lets the press go on to the focused item.
    if (takesKeys(window()->activeFocusItem())) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // A key the editor doesn't use also goes on.
    if (!m_editing->keyPressed(key->key(), int(key->modifiers()))) return false;
    key->accept();
    return true;
}

} // namespace ruvo
