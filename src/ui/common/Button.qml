import QtQuick
import QtQuick.Templates as T
import Ruvo

// The theme's pill button. `variant`: "" (plain), "primary", "secondary",
// "danger" or "dangerFill"; `size`: "small", "" or "large".
T.Button {
    id: control
    property string variant: ""
    property string size: ""
    property string iconName: ""

    readonly property color textColor: variant === "danger" ? Theme.danger
                                     : (variant === "primary" || variant === "dangerFill") ? Theme.textOnAccent
                                     : Theme.text

    implicitHeight: size === "small" ? 34 : size === "large" ? 50 : 42
    implicitWidth: Math.max(implicitHeight, implicitContentWidth + leftPadding + rightPadding)
    leftPadding: size === "small" ? 14 : 20
    rightPadding: leftPadding
    font.family: Theme.face
    font.weight: Font.Bold
    font.pixelSize: size === "small" ? 13 : size === "large" ? 16 : 14
    focusPolicy: Qt.StrongFocus
    Accessible.name: text
    opacity: enabled ? 1 : 0.4
    scale: down ? 0.97 : 1
    Behavior on scale { NumberAnimation { duration: Theme.motionFast } }

    background: Item {
        Rectangle {
            anchors.fill: parent
            radius: height / 2
            visible: control.variant !== "primary"
            color: control.variant === "secondary" ? Theme.surface3
                 : control.variant === "dangerFill" ? Theme.danger
                 : Theme.surface2
        }
        GradientFill {
            anchors.fill: parent
            radius: height / 2
            visible: control.variant === "primary"
        }
        // Hover brightens the fill.
        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: "#ffffff"
            opacity: control.hovered && control.enabled ? 0.12 : 0
        }
        FocusRing { control: control }
    }

    contentItem: Item {
        implicitWidth: row.implicitWidth
        implicitHeight: row.implicitHeight
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 8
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
                textFormat: Text.PlainText
                text: control.text
                font: control.font
                color: control.textColor
            }
        }
    }
}
