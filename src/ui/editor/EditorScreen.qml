import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ruvo

// The editor in its plain form: the project's name, undo and redo, adding a
// text, and the close button that saves and returns home.
Item {
    id: screen
    objectName: "editorScreen"
    required property EditorController editor

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 16

        RowLayout {
            spacing: 12
            Button {
                text: "✕"
                Accessible.name: "Cerrar y volver a mis videos"
                enabled: !screen.editor.leaving
                onClicked: screen.editor.leave()
            }
            Text {
                objectName: "projectName"
                Layout.fillWidth: true
                text: screen.editor.projectName
                color: "#F2F4FA"
                font.pixelSize: 18
                elide: Text.ElideRight
            }
        }

        RowLayout {
            spacing: 12
            Button {
                text: "Texto"
                Accessible.name: "Agregar texto"
                onClicked: screen.editor.addText("Texto")
            }
            Button {
                text: "Deshacer"
                Accessible.name: "Deshacer"
                enabled: screen.editor.canUndo
                onClicked: screen.editor.undo()
            }
            Button {
                text: "Rehacer"
                Accessible.name: "Rehacer"
                enabled: screen.editor.canRedo
                onClicked: screen.editor.redo()
            }
        }

        Item {
            Layout.fillHeight: true
        }
    }
}
