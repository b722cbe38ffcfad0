import QtQuick
import QtQuick.Templates as T
import Ruvo

// A pill choice. Checked chips invert; a chip with only an icon is 44 px wide.
T.Button {
    id: control
    property string iconName: ""
    readonly property color textColor: checked ? Theme.bg : Theme.text

    implicitHeight: 36
    implicitWidth: text === "" ? 44 : Math.max(44, implicitContentWidth + leftPadding + rightPadding)
    leftPadding: 14
    rightPadding: 14
    font.family: Theme.face
    font.weight: Font.DemiBold
    font.pixelSize: 13
    focusPolicy: Qt.StrongFocus
    Accessible.name: text
    opacity: enabled ? 1 : 0.4

    background: Rectangle {
        radius: height / 2
        color: control.checked ? Theme.text : Theme.surface2
        FocusRing { control: control }
    }
    contentItem: Item {
        implicitWidth: row.implicitWidth
        implicitHeight: row.implicitHeight
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 6
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                visible: control.iconName !== ""
                name: control.iconName
                color: control.textColor
                width: 18
                height: 18
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                visible: control.text !== ""
                textFormat: Text.PlainText
                text: control.text
                font: control.font
                color: control.textColor
            }
        }
    }
}
