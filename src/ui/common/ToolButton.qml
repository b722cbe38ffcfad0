import QtQuick
import QtQuick.Templates as T
import Ruvo

// A tool of the tool bar: an icon box over a small label when narrow, icon
// and label side by side when wide. Active tools are tinted.
T.Button {
    id: control
    property string iconName
    property bool wide: false
    property bool active: false
    readonly property color tint: active ? Theme.accent2 : Theme.text

    implicitWidth: wide ? row.implicitWidth + 24 : Math.min(92, Math.max(58, column.implicitWidth + 8))
    implicitHeight: wide ? 40 : 52
    focusPolicy: Qt.StrongFocus
    Accessible.name: text
    opacity: enabled ? 1 : 0.3

    background: Rectangle {
        radius: Theme.radiusSm
        color: control.active ? Theme.accentSoft : control.hovered ? Theme.surface2 : "transparent"
        FocusRing { control: control; controlRadius: Theme.radiusSm }
    }
    contentItem: Item {
        Column {
            id: column
            visible: !control.wide
            anchors.centerIn: parent
            spacing: 2
            Item {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 36
                height: 30
                Icon {
                    anchors.centerIn: parent
                    name: control.iconName
                    color: control.tint
                }
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                textFormat: Text.PlainText
                text: control.text
                color: control.tint
                font.family: Theme.face
                font.weight: Font.DemiBold
                font.pixelSize: 11
            }
        }
        Row {
            id: row
            visible: control.wide
            anchors.centerIn: parent
            spacing: 8
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: control.iconName
                color: control.tint
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: control.text
                color: control.tint
                font.family: Theme.face
                font.weight: Font.DemiBold
                font.pixelSize: 12
            }
        }
    }
}
