import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Ruvo

// "Versiones anteriores" of one project: its kept versions, newest first,
// one to choose and restore.
Sheet {
    id: versionsSheet
    required property VersionsController versions

    objectName: "versionsSheet"
    open: versions.open
    title: "Versiones anteriores"
    onCloseRequested: versions.close()

    Column {
        width: parent.width
        spacing: 16

        Text {
            width: parent.width
            visible: versionsSheet.versions.empty
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: "Todavía no hay versiones de este proyecto."
            font: Theme.sm
            color: Theme.textMuted
        }

        ListView {
            id: list
            objectName: "versionList"
            width: parent.width
            height: Math.min(contentHeight, 6 * 68)
            clip: true
            spacing: 4
            boundsBehavior: Flickable.StopAtBounds
            model: versionsSheet.versions
            delegate: T.AbstractButton {
                id: row
                required property int index
                required property string label
                required property string duration
                required property string thumb
                required property bool hasThumb
                required property string accessibleName
                readonly property bool chosen: versionsSheet.versions.chosen === index

                width: list.width
                height: 64
                focusPolicy: Qt.StrongFocus
                checkable: false
                Accessible.role: Accessible.RadioButton
                Accessible.name: accessibleName
                Accessible.checked: chosen
                onClicked: versionsSheet.versions.choose(index)

                background: Rectangle {
                    radius: Theme.radiusSm
                    color: row.chosen ? Theme.accentSoft : row.hovered ? Theme.surface2 : "transparent"
                    border.width: row.chosen ? 2 : 0
                    border.color: Theme.accent
                    FocusRing { control: row; controlRadius: Theme.radiusSm }
                }
                contentItem: Row {
                    spacing: 12
                    leftPadding: 8
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 48
                        height: 48
                        radius: Theme.radiusXs
                        color: Theme.surface2
                        Image {
                            objectName: "versionStill"
                            anchors.fill: parent
                            visible: row.hasThumb
                            source: row.thumb
                            fillMode: Image.PreserveAspectCrop
                            asynchronous: true
                        }
                    }
                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 2
                        Text {
                            textFormat: Text.PlainText
                            text: row.label
                            font.family: Theme.face
                            font.weight: Font.Bold
                            font.pixelSize: 14
                            color: Theme.text
                        }
                        Text {
                            textFormat: Text.PlainText
                            text: row.duration
                            font: Theme.timecode
                            color: Theme.textMuted
                        }
                    }
                }
            }
        }

        RowLayout {
            width: parent.width
            spacing: 12
            Button {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: "Cancelar"
                variant: "secondary"
                onClicked: versionsSheet.versions.close()
            }
            Button {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: "Restaurar"
                variant: "primary"
                enabled: versionsSheet.versions.canRestore
                onClicked: versionsSheet.versions.restore()
            }
        }
    }
}
