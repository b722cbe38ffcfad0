import QtQuick
import QtQuick.Controls as Controls
import Ruvo

Column {
    id: view
    property EditingController editing
    property bool wide
    width: parent ? parent.width : 360
    spacing: 14

    TextStylePanel { id: ctl; objectName: "panelModel"; editing: view.editing }

    PanelMessage { visible: !ctl.hasSubject; centred: false; text: "Elige un texto." }
    Column {
        visible: ctl.hasSubject
        x: 16
        width: parent.width - 32
        spacing: 14
        Flow {
            width: parent.width
            spacing: 8
            Repeater {
                model: ctl.presets
                Chip {
                    required property var model
                    text: model.label
                    checked: model.pressed
                    onClicked: ctl.choosePreset(model.id)
                }
            }
        }
        Flow {
            width: parent.width
            spacing: 8
            Repeater {
                model: ctl.colors
                Swatch {
                    required property var model
                    swatchColor: model.color
                    checked: model.pressed
                    Accessible.name: "Color " + model.color
                    onClicked: ctl.chooseColor(model.color)
                }
            }
        }
        Row {
            spacing: 8
            Accessible.role: Accessible.Grouping
            Accessible.name: "Posición"
            Repeater {
                model: ctl.positions
                Chip {
                    required property var model
                    iconName: model.icon
                    Accessible.name: model.label
                    Controls.ToolTip.text: model.label
                    Controls.ToolTip.visible: hovered
                    Controls.ToolTip.delay: 500
                    checked: model.pressed
                    onClicked: ctl.choosePosition(model.y)
                }
            }
            Chip { text: "Negritas"; iconName: "bold"; checked: ctl.bold; onClicked: ctl.toggleBold() }
        }
        ValueSlider {
            width: parent.width
            panel: ctl
            name: "Tamaño"
            from: 30; to: 130; stepSize: 1
            value: ctl.size
            format: (p) => ctl.formatSize(p)
            onMoved: (p) => ctl.setSize(p)
        }
    }
}
