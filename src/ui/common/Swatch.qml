import QtQuick
import QtQuick.Templates as T
import Ruvo

// A colour disc to choose; checked adds a ring of the background colour and
// an outer ring of the text colour.
T.Button {
    id: control
    property color swatchColor

    implicitWidth: 34
    implicitHeight: 34
    focusPolicy: Qt.StrongFocus

    background: Item {
        Rectangle {
            anchors.fill: parent
            anchors.margins: -4
            radius: width / 2
            visible: control.checked
            color: Theme.text
        }
        Rectangle {
            anchors.fill: parent
            anchors.margins: -2
            radius: width / 2
            visible: control.checked
            color: Theme.bg
        }
        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: control.swatchColor
            border.width: 1
            border.color: "#26ffffff"
        }
        FocusRing { control: control }
    }
    contentItem: Item {}
}
