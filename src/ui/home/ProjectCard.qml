import QtQuick
import QtQuick.Templates as T
import Ruvo

// One saved project: its preview with the format and length, its name and
// how long ago it changed, and its menu and delete confirmation over the
// whole card.
Item {
    id: card
    property string name
    property string thumb
    property bool hasThumb: false
    property string openName
    property string deleteName
    property string aspect
    property string duration
    property string updated
    property bool confirming: false
    property bool menuShown: false
    signal open()
    signal askMenu()
    signal dismissMenu()
    signal showVersions()
    signal askDelete()
    signal cancelDelete()
    signal confirmDelete()

    implicitHeight: preview.height + 8 + info.height

    T.AbstractButton {
        id: preview
        width: parent.width
        height: width
        focusPolicy: Qt.StrongFocus
        Accessible.role: Accessible.Button
        Accessible.name: card.openName
        onClicked: card.open()
        scale: down ? 0.97 : 1
        Behavior on scale { NumberAnimation { duration: Theme.motionFast } }

        background: Rectangle {
            radius: Theme.radiusMd
            color: Theme.surface2
            FocusRing { control: preview; controlRadius: Theme.radiusMd }
        }
        contentItem: Item {
            Image {
                objectName: "cardThumb"
                anchors.fill: parent
                visible: card.hasThumb
                source: card.thumb
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
                smooth: true
            }
            CornerMask {
                anchors.fill: parent
                visible: card.hasThumb
                radius: Theme.radiusMd
                color: Theme.bg
            }
            Badge {
                x: 8
                y: 8
                text: card.aspect
                font: Theme.xs
            }
            Badge {
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 8
                text: card.duration
                font: Theme.timecode
            }
        }
    }

    Item {
        id: info
        anchors.top: preview.bottom
        anchors.topMargin: 8
        width: parent.width
        height: Math.max(nameButton.height, trash.height)

        T.AbstractButton {
            id: nameButton
            anchors.left: parent.left
            anchors.right: more.left
            anchors.rightMargin: 4
            height: nameColumn.implicitHeight
            focusPolicy: Qt.StrongFocus
            Accessible.role: Accessible.Button
            Accessible.name: card.name
            onClicked: card.open()
            contentItem: Item {}
            background: Column {
                id: nameColumn
                spacing: 2
                Text {
                    width: nameButton.width
                    textFormat: Text.PlainText
                    text: card.name
                    font.family: Theme.face
                    font.weight: Font.Bold
                    font.pixelSize: 14
                    color: Theme.text
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Text {
                    width: nameButton.width
                    textFormat: Text.PlainText
                    text: card.updated
                    font: Theme.xs
                    color: Theme.textMuted
                    elide: Text.ElideRight
                }
                FocusRing { control: nameButton; controlRadius: Theme.radiusXs }
            }
        }

        IconButton {
            id: more
            anchors.right: trash.left
            small: true
            iconName: "chevDown"
            Accessible.name: "Opciones de " + card.name
            onClicked: card.askMenu()
        }

        IconButton {
            id: trash
            anchors.right: parent.right
            small: true
            iconName: "trash"
            Accessible.name: card.deleteName
            onClicked: card.askDelete()
        }
    }

    CardMenu {
        objectName: "cardMenu"
        visible: card.menuShown
        anchors.fill: parent
        anchors.margins: -4
        projectName: card.name
        onShowVersions: card.showVersions()
        onDismiss: card.dismissMenu()
    }

    Rectangle {
        objectName: "deleteConfirmation"
        visible: card.confirming
        anchors.fill: parent
        anchors.margins: -4
        radius: Theme.radiusMd
        color: Theme.surface
        border.width: 1
        border.color: Theme.border
        Accessible.role: Accessible.AlertMessage
        Accessible.name: card.deleteName

        // The cover takes the clicks that would reach the card under it.
        MouseArea {
            anchors.fill: parent
        }

        Column {
            anchors.centerIn: parent
            width: parent.width - 24
            spacing: 8
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: "¿Borrar este video?"
                font.family: Theme.face
                font.weight: Font.Bold
                font.pixelSize: 15
                color: Theme.text
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: "También sus copias de medios. No se puede deshacer."
                font: Theme.xs
                color: Theme.textMuted
            }
            Item { width: 1; height: 4 }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 8
                Button {
                    text: "No"
                    size: "small"
                    variant: "secondary"
                    width: (card.width - 32) / 2
                    onClicked: card.cancelDelete()
                }
                Button {
                    text: "Borrar"
                    size: "small"
                    variant: "dangerFill"
                    width: (card.width - 32) / 2
                    onClicked: card.confirmDelete()
                }
            }
        }
    }
}
