import QtQuick
import Ruvo

// The tool bar slot until the tool bar lands: the default tools that have a
// command here. With a selection, a back button clears it.
Rectangle {
    id: bar
    required property EditorController editor
    property bool wide: true
    color: editor.hasSelection ? Theme.surface : Theme.bg
    Accessible.role: Accessible.ToolBar
    Accessible.name: "Herramientas"

    Rectangle {
        width: parent.width
        height: 1
        color: Theme.border
    }

    Row {
        anchors.centerIn: parent
        spacing: bar.wide ? 4 : 0
        IconButton {
            anchors.verticalCenter: parent.verticalCenter
            visible: bar.editor.hasSelection
            iconName: "back"
            Accessible.name: "Quitar selección"
            onClicked: bar.editor.escape()
        }
        ToolButton {
            wide: bar.wide
            text: "Dividir"
            iconName: "scissors"
            onClicked: bar.editor.split()
        }
        ToolButton {
            wide: bar.wide
            text: "Borrar"
            iconName: "trash"
            enabled: bar.editor.hasSelection
            onClicked: bar.editor.deleteSelected()
        }
        ToolButton {
            wide: bar.wide
            text: "Duplicar"
            iconName: "copy"
            enabled: bar.editor.hasSelection
            onClicked: bar.editor.duplicate()
        }
        ToolButton {
            wide: bar.wide
            text: "Congelar"
            iconName: "freeze"
            enabled: bar.editor.hasSelection
            onClicked: bar.editor.freeze()
        }
        ToolButton {
            wide: bar.wide
            text: "Extraer audio"
            iconName: "extract"
            enabled: bar.editor.hasSelection
            onClicked: bar.editor.extractAudio()
        }
        ToolButton {
            wide: bar.wide
            text: "Texto"
            iconName: "type"
            onClicked: bar.editor.openTextEntry()
        }
        ToolButton {
            wide: bar.wide
            text: "Stickers"
            iconName: "sticker"
            onClicked: bar.editor.addSticker("⭐")
        }
    }
}
