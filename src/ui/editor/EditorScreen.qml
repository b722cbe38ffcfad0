import QtQuick
import QtQuick.Layouts
import Ruvo

// The editor in its plain form: the project's name, undo and redo, adding a
// text through the text entry sheet, saving the video through the export
// sheet, and the close button that saves and returns home.
Item {
    id: screen
    objectName: "editorScreen"
    required property EditorController editor

    Shortcut {
        sequences: ["Escape"]
        enabled: screen.editor.shortcutsEnabled
        onActivated: screen.editor.escape()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 16

        RowLayout {
            spacing: 12
            IconButton {
                iconName: "x"
                Accessible.name: "Cerrar y volver a mis videos"
                enabled: !screen.editor.leaving
                onClicked: screen.editor.leave()
            }
            Text {
                objectName: "projectName"
                Layout.fillWidth: true
                text: screen.editor.projectName
                color: Theme.text
                font: Theme.lg
                elide: Text.ElideRight
            }
        }

        RowLayout {
            spacing: 12
            Button {
                text: "Agregar texto"
                iconName: "type"
                onClicked: screen.editor.openTextEntry()
            }
            IconButton {
                iconName: "undo"
                Accessible.name: "Deshacer"
                enabled: screen.editor.canUndo
                onClicked: screen.editor.undo()
            }
            IconButton {
                iconName: "redo"
                Accessible.name: "Rehacer"
                enabled: screen.editor.canRedo
                onClicked: screen.editor.redo()
            }
            Button {
                objectName: "openExport"
                text: "Exportar"
                variant: "primary"
                iconName: "upload"
                enabled: screen.editor.canExport
                onClicked: screen.editor.openExport()
            }
        }

        Item {
            Layout.fillHeight: true
        }
    }

    TextEntrySheet {
        open: screen.editor.textEntryOpen
        onCloseRequested: screen.editor.closeTextEntry()
        onDone: (text) => screen.editor.finishTextEntry(text)
    }

    ExportSheet {
        dialog: screen.editor.exportDialog
    }
}
