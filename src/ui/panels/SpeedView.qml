import QtQuick
import Ruvo

Column {
    id: view
    property EditingController editing
    property bool wide
    width: parent ? parent.width : 360
    spacing: 12

    SpeedPanel { id: ctl; objectName: "panelModel"; editing: view.editing }

    PanelMessage { visible: !ctl.hasSubject; centred: false; text: "Elige un clip de video o audio." }
    ValueSlider {
        visible: ctl.hasSubject
        x: 16
        width: parent.width - 32
        panel: ctl
        name: "Velocidad"
        from: -2
        to: 2
        stepSize: 0.01
        value: ctl.position
        format: (p) => ctl.format(p)
        marks: [-2, -1, 0, 1, 2]
        onMoved: (p) => ctl.setPosition(p)
    }
    Flow {
        visible: ctl.hasSubject
        x: 16
        width: parent.width - 32
        spacing: 8
        Repeater {
            model: ctl.presets
            Chip {
                required property var modelData
                text: modelData.label
                checked: modelData.pressed
                onClicked: ctl.choose(modelData.rate)
            }
        }
    }
}
