import QtQuick
import Ruvo

Column {
    id: view
    property EditingController editing
    property bool wide
    width: parent ? parent.width : 360
    spacing: 12

    AdjustPanel { id: ctl; objectName: "panelModel"; editing: view.editing }

    PanelMessage { visible: !ctl.hasSubject; text: "Toca un clip de video o foto para ajustar su color." }
    TileRow {
        visible: ctl.hasSubject
        name: "Ajustes"
        Repeater {
            model: ctl.keys
            Chip {
                required property var model
                text: model.label
                checked: model.pressed
                onClicked: ctl.selectKey(model.key)
                Rectangle {
                    visible: model.dot
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: 6
                    width: 6; height: 6; radius: 3
                    color: Theme.accent2
                }
            }
        }
    }
    ValueSlider {
        visible: ctl.hasSubject
        x: 16
        width: parent.width - 32
        panel: ctl
        name: ctl.currentKey
        from: ctl.minimum; to: 100; stepSize: 1
        value: ctl.position
        format: (p) => ctl.format(p)
        onMoved: (p) => ctl.setPosition(p)
    }
    Button {
        visible: ctl.hasSubject
        x: 16
        size: "small"
        text: "Restablecer"
        iconName: "reset"
        enabled: ctl.canReset
        onClicked: ctl.reset()
    }
}
