import QtQuick
import Ruvo

Column {
    id: view
    property EditingController editing
    property bool wide
    width: parent ? parent.width : 360
    spacing: 14

    TransformPanel { id: ctl; objectName: "panelModel"; editing: view.editing }

    PanelMessage { visible: !ctl.hasSubject; text: "Toca un clip o un texto. También puedes arrastrarlo y pellizcarlo en la vista previa." }
    Column {
        visible: ctl.hasSubject
        x: 16
        width: parent.width - 32
        spacing: 14
        ValueSlider {
            width: parent.width
            panel: ctl
            name: "Opacidad"
            from: 0; to: 100; stepSize: 1
            value: ctl.opacity
            format: (p) => ctl.formatOpacity(p)
            onMoved: (p) => ctl.setOpacity(p)
        }
        ValueSlider {
            width: parent.width
            panel: ctl
            name: "Tamaño"
            from: 10; to: 400; stepSize: 1
            value: ctl.size
            format: (p) => ctl.formatSize(p)
            onMoved: (p) => ctl.setSize(p)
        }
        ValueSlider {
            width: parent.width
            panel: ctl
            name: "Rotación"
            from: -180; to: 180; stepSize: 1
            value: ctl.rotation
            format: (p) => ctl.formatRotation(p)
            onMoved: (p) => ctl.setRotation(p)
        }
        Flow {
            width: parent.width
            spacing: 8
            Chip { text: "Girar 90°"; iconName: "rotate"; onClicked: ctl.turnQuarter() }
            Chip { visible: ctl.isMedia; text: "Espejo"; iconName: "flip"; checked: ctl.flipped; onClicked: ctl.toggleFlip() }
            Chip { text: "Restablecer"; iconName: "reset"; onClicked: ctl.reset() }
        }
    }
}
