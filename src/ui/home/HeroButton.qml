import QtQuick
import QtQuick.Templates as T
import Ruvo

// The large new-project button. While a project is being prepared it is
// disabled and says so.
T.AbstractButton {
    id: control
    property bool busy: false
    // What the button says, busy or not (the controller's heroTitle).
    property string title

    implicitHeight: Math.max(96, texts.implicitHeight + 40)
    enabled: !busy
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: "Nuevo proyecto"
    // Qt 6.4 has no busy state for assistive technology; the description
    // carries it.
    Accessible.description: busy ? title : ""
    scale: down ? 0.97 : 1
    Behavior on scale { NumberAnimation { duration: Theme.motionFast } }

    background: Item {
        Shadow {
            target: fill
            shadow: Theme.shadowGlow
            radius: Theme.radiusLg
        }
        GradientFill {
            id: fill
            anchors.fill: parent
            kind: GradientFill.Hero
            radius: Theme.radiusLg
        }
        Rectangle {
            anchors.fill: parent
            radius: Theme.radiusLg
            color: "#ffffff"
            opacity: control.hovered && control.enabled ? 0.12 : 0
        }
        FocusRing { control: control; controlRadius: Theme.radiusLg }
    }

    contentItem: Item {
        Row {
            anchors.verticalCenter: parent.verticalCenter
            x: 20
            width: parent.width - 40
            spacing: 16
            Rectangle {
                id: disc
                anchors.verticalCenter: parent.verticalCenter
                width: 52
                height: 52
                radius: 26
                color: "#ffffff"
                Icon {
                    anchors.centerIn: parent
                    name: "plus"
                    color: "#1b1f7a"
                    width: 26
                    height: 26
                    strokeWidth: 2.25
                }
            }
            Column {
                id: texts
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - disc.width - parent.spacing
                spacing: 2
                Text {
                    objectName: "heroTitle"
                    width: parent.width
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                    text: control.title
                    font: Theme.xl
                    color: Theme.textOnAccent
                }
                Text {
                    width: parent.width
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    text: "Sin cuenta, sin internet, sin marca de agua"
                    font: Theme.sm
                    color: "#d9e4ff"
                }
            }
        }
    }
}
