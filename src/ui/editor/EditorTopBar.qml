import QtQuick
import QtQuick.Layouts
import Ruvo

// Close, the project's name over its aspect and duration, the quality chip
// and the export button.
Rectangle {
    id: bar
    required property EditingController editing
    required property SheetsController sheets
    required property LeavingController leaving
    color: Theme.bg

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 12
        spacing: 8

        IconButton {
            iconName: "x"
            Accessible.name: "Cerrar y volver a mis videos"
            enabled: !bar.leaving.leaving
            onClicked: bar.leaving.leave()
        }
        Column {
            Layout.fillWidth: true
            Text {
                objectName: "projectName"
                width: parent.width
                textFormat: Text.PlainText
                text: bar.editing.projectName
                color: Theme.text
                font.family: Theme.face
                font.weight: Font.Bold
                font.pixelSize: 15
                elide: Text.ElideRight
            }
            Text {
                objectName: "projectMeta"
                textFormat: Text.PlainText
                text: bar.editing.metaLine
                color: Theme.textMuted
                font: Theme.xs
            }
        }
        Chip {
            text: "1080P"
            iconName: "chevDown"
            enabled: bar.editing.canExport
            onClicked: bar.sheets.openExport()
        }
        Button {
            objectName: "openExport"
            text: "Exportar"
            variant: "primary"
            iconName: "upload"
            enabled: bar.editing.canExport
            onClicked: bar.sheets.openExport()
        }
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Theme.border
    }
}
