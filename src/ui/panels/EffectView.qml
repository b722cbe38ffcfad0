import QtQuick
import Ruvo

Column {
    id: view
    property EditingController editing
    property bool wide
    width: parent ? parent.width : 360
    spacing: 12

    EffectPanel { id: ctl; objectName: "panelModel"; editing: view.editing }

    PanelMessage { visible: !ctl.hasSubject; text: "Toca un clip de video o foto para ponerle un efecto." }
    Grid {
        visible: ctl.hasSubject
        x: 16
        columns: Math.max(1, Math.floor((view.width - 32) / 76))
        spacing: 8
        LookTile {
            text: "Ninguno"
            iconName: "x"
            checked: ctl.current === ""
            onClicked: ctl.choose("")
        }
        Repeater {
            model: ctl.effects
            LookTile {
                required property var model
                text: model.label
                checked: ctl.current === model.id
                onClicked: ctl.choose(model.id)
                Rectangle {
                    anchors.fill: parent
                    gradient: Gradient {
                        GradientStop { position: 0; color: "#2a3048" }
                        GradientStop { position: 1; color: "#0b0e18" }
                    }
                    Text {
                        anchors.centerIn: parent
                        textFormat: Text.PlainText
                        text: model.glyph
                        color: Theme.text
                        font.family: Theme.face
                        font.pixelSize: 26
                    }
                }
            }
        }
    }
}
