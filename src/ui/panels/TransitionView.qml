import QtQuick
import Ruvo

Column {
    id: view
    property EditingController editing
    property bool wide
    width: parent ? parent.width : 360
    spacing: 12

    TransitionPanel { id: ctl; objectName: "panelModel"; editing: view.editing }

    // One clock for every preview: a loop of 1.8 s.
    property real loop: 0
    NumberAnimation on loop { from: 0; to: 1; duration: 1800; loops: Animation.Infinite; running: ctl.hasSubject && Theme.motionBase > 0 }

    PanelMessage { visible: !ctl.hasSubject; text: "Las transiciones van entre dos clips: toca el botón que está entre ellos en el timeline." }
    TileRow {
        visible: ctl.hasSubject
        name: "Transiciones"
        LookTile {
            text: "Ninguna"
            iconName: "x"
            checked: ctl.current === ""
            onClicked: ctl.choose("")
        }
        Repeater {
            model: ctl.transitions
            LookTile {
                id: tile
                required property var model
                readonly property var look: ctl.preview(model.id, view.loop)
                text: model.label
                checked: ctl.current === model.id
                onClicked: ctl.choose(model.id)
                Rectangle { anchors.fill: parent; color: "#2f6bff" }
                Item {
                    width: 64 * tile.look.wipe
                    height: 64
                    clip: true
                    Rectangle {
                        width: 64; height: 64
                        x: tile.look.x * 64
                        y: tile.look.y * 64
                        opacity: tile.look.opacity
                        scale: tile.look.scale
                        rotation: tile.look.rotation
                        color: "#22d3ff"
                    }
                }
                Rectangle {
                    anchors.fill: parent
                    color: model.id === "white" ? "#ffffff" : "#000000"
                    opacity: tile.look.flash
                }
            }
        }
    }
    ValueSlider {
        visible: ctl.hasSubject && ctl.current !== ""
        x: 16
        width: parent.width - 32
        panel: ctl
        name: "Duración"
        from: 0.1; to: ctl.longest; stepSize: 0.1
        value: ctl.duration
        format: (s) => ctl.formatDuration(s)
        onMoved: (s) => ctl.setDuration(s)
    }
    Button {
        visible: ctl.hasSubject
        x: 16
        size: "small"
        text: "Aplicar a todos"
        iconName: "check"
        onClicked: ctl.applyToAll()
    }
}
