import QtQuick
import Ruvo

// One of the theme's shadows under `target`; declared before the target
// among its siblings, so that it lies beneath it.
BoxShadow {
    required property Item target
    property var shadow: Theme.shadowPop

    x: target.x - reach
    y: target.y - reach + shadow.y
    width: target.width + 2 * reach
    height: target.height + 2 * reach
    blur: shadow.blur
    color: shadow.color
    opacity: target.opacity
    visible: target.visible
}
