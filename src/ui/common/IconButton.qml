import QtQuick
import QtQuick.Templates as T
import Ruvo

// A round button holding one icon; the caller gives it its accessible name.
T.Button {
    id: control
    property string iconName
    property bool small: false

    implicitWidth: small ? 32 : 40
    implicitHeight: implicitWidth
    focusPolicy: Qt.StrongFocus
    opacity: enabled ? 1 : 0.3

    background: Rectangle {
        radius: height / 2
        color: control.hovered || control.down ? Theme.surface2 : "transparent"
        FocusRing { control: control }
    }
    contentItem: Item {
        Icon {
            anchors.centerIn: parent
            name: control.iconName
            color: control.small ? Theme.textMuted : Theme.text
            width: control.small ? 18 : 20
            height: width
        }
    }
}
