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
                    required property var modelData
                    text: modelData.label
                    checked: modelData.pressed
                    onClicked: ctl.choosePreset(modelData.id)
                }
            }
        }
        Flow {
            width: parent.width
            spacing: 8
            Repeater {
                model: ctl.colors
                Swatch {
                    required property var modelData
                    swatchColor: modelData.color
                    checked: modelData.pressed
                    Accessible.name: "Color " + modelData.color
                    onClicked: ctl.chooseColor(modelData.color)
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
                    required property var modelData
                    iconName: modelData.icon
                    Accessible.name: modelData.label
                    Controls.ToolTip.text: modelData.label
                    Controls.ToolTip.visible: hovered
                    Controls.ToolTip.delay: 500
                    checked: modelData.pressed
                    onClicked: ctl.choosePosition(modelData.y)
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
