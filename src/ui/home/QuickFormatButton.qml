import QtQuick
import QtQuick.Templates as T
import Ruvo

// One quick format: its icon in a round badge, its label and its hint.
T.AbstractButton {
    id: control
    property string iconName
    property string label
    property string hint

    implicitHeight: 128
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.description: hint
    opacity: enabled ? 1 : 0.4
    scale: down ? 0.97 : 1
    Behavior on scale { NumberAnimation { duration: Theme.motionFast } }

    background: Rectangle {
        radius: Theme.radiusMd
        color: control.down ? Theme.accentSoft : control.hovered ? Theme.surface3 : Theme.surface2
        FocusRing { control: control; controlRadius: Theme.radiusMd }
    }

    contentItem: Item {
        Column {
            anchors.centerIn: parent
            width: parent.width - 16
            spacing: 6
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 40
                height: 40
                radius: 20
                color: Theme.accentSoft
                Icon {
                    anchors.centerIn: parent
                    name: control.iconName
                    color: Theme.accentText
                }
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                textFormat: Text.PlainText
                text: control.label
                font.family: Theme.face
                font.weight: Font.Bold
                font.pixelSize: 14
                color: Theme.text
                elide: Text.ElideRight
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                textFormat: Text.PlainText
                text: control.hint
                font: Theme.xs
                color: Theme.textMuted
                elide: Text.ElideRight
            }
        }
    }
}
