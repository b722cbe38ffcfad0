import QtQuick
import Ruvo

Column {
    id: view
    property EditingController editing
    property bool wide
    width: parent ? parent.width : 360
    spacing: 12

    AnimPanel { id: ctl; objectName: "panelModel"; editing: view.editing }

    // One clock for every preview: a loop of 1.6 s.
    property real loop: 0
    NumberAnimation on loop { from: 0; to: 1; duration: 1600; loops: Animation.Infinite; running: ctl.hasSubject && Theme.motionBase > 0 }

    PanelMessage { visible: !ctl.hasSubject; text: "Toca un clip o un texto para animarlo." }
    Row {
        visible: ctl.hasSubject
        x: 16
        spacing: 8
        Repeater {
            model: [{ tab: "in", label: "Entrada", dot: ctl.hasEntry }, { tab: "out", label: "Salida", dot: ctl.hasExit }]
            Chip {
                required property var modelData
                text: modelData.label + (modelData.dot ? " •" : "")
                Accessible.name: modelData.label
                checked: ctl.tab === modelData.tab
                onClicked: ctl.tab = modelData.tab
            }
        }
    }
    TileRow {
        visible: ctl.hasSubject
        name: "Animaciones"
        LookTile {
            text: "Ninguna"
            iconName: "x"
            checked: ctl.current === ""
            onClicked: ctl.choose("")
        }
        Repeater {
            model: ctl.animations
            LookTile {
                id: tile
                required property var model
                readonly property var pose: ctl.preview(model.id, view.loop)
                text: model.label
                checked: ctl.current === model.id
                onClicked: ctl.choose(model.id)
                Rectangle {
                    width: 26; height: 26; radius: 6
                    x: 19 + tile.pose.dx * 19
                    y: 19 + tile.pose.dy * 19
                    scale: tile.pose.s
                    rotation: tile.pose.r
                    opacity: tile.pose.a
                    gradient: Gradient {
                        GradientStop { position: 0; color: "#22d3ff" }
                        GradientStop { position: 1; color: "#2f6bff" }
                    }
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
}
