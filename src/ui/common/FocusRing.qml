import QtQuick
import Ruvo

// The keyboard focus ring: 2 px in the focus colour, 2 px outside the
// control it sits in. Shown only for focus that came from the keyboard.
Rectangle {
    required property Item control
    property real controlRadius: control.height / 2

    anchors.fill: parent
    anchors.margins: -4
    radius: controlRadius + 4
    color: "transparent"
    border.width: 2
    border.color: Theme.focus
    visible: control.visualFocus
}
