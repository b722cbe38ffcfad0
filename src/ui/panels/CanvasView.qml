import QtQuick
import Ruvo

Column {
    id: view
    property EditingController editing
    property bool wide
    width: parent ? parent.width : 360
    spacing: 10

    CanvasPanel { id: ctl; objectName: "panelModel"; editing: view.editing }

    Text { textFormat: Text.PlainText; x: 16; text: "Desenfoque"; color: Theme.textMuted; font: Theme.label }
    Flow {
        x: 16
        width: parent.width - 32
        spacing: 8
        Chip { text: "Ninguno"; checked: ctl.plain; onClicked: ctl.chooseNone() }
        Repeater {
            model: ctl.blurs
            Chip {
                required property var model
                text: model.label
                checked: model.pressed
                onClicked: ctl.chooseBlur(model.amount)
            }
        }
    }
    Text { textFormat: Text.PlainText; x: 16; text: "Color"; color: Theme.textMuted; font: Theme.label }
    Flow {
        x: 16
        width: parent.width - 32
        spacing: 8
        Repeater {
            model: ctl.colors
            Swatch {
                required property var model
                swatchColor: model.color
                checked: model.pressed
                Accessible.name: "Fondo " + model.color
                onClicked: ctl.chooseColor(model.color)
            }
        }
    }
}
