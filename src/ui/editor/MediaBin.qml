import QtQuick
import QtQuick.Controls.Basic as Q
import QtQuick.Templates as T
import Ruvo

// The project's media in a two-column grid; a tile adds its media at the
// playhead. Files dropped here reach the screen's drop area below it.
Rectangle {
    id: bin
    required property EditingController editing
    required property ImportController imports
    color: Theme.surface
    Accessible.role: Accessible.Pane
    Accessible.name: "Medios del proyecto"

    Item {
        id: heading
        x: 16
        width: parent.width - 32
        height: 56
        Text {
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            text: "Medios"
            color: Theme.text
            font: Theme.lg
        }
        Button {
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: "Importar"
            iconName: "plus"
            variant: "primary"
            size: "small"
            onClicked: bin.imports.pickFiles("all")
        }
    }

    Button {
        visible: bin.editing.assets.count === 0
        x: 16
        y: heading.height
        width: parent.width - 32
        height: 120
        text: "Importa videos, fotos o audio"
        iconName: "upload"
        onClicked: bin.imports.pickFiles("all")
    }

    GridView {
        id: grid
        visible: bin.editing.assets.count > 0
        x: 12
        y: heading.height
        width: parent.width - 24
        height: parent.height - y - 12
        clip: true
        cellWidth: width / 2
        cellHeight: cellWidth * 10 / 16 + 28
        model: bin.editing.assets
        boundsBehavior: Flickable.StopAtBounds
        delegate: T.Button {
            id: tile
            required property string assetId
            required property string kind
            required property string kindName
            required property string thumb
            required property string durationText
            width: grid.cellWidth
            height: grid.cellHeight
            padding: 4
            hoverEnabled: true
            Accessible.name: "Agregar en el cabezal"
            Accessible.description: kindName
            onClicked: bin.editing.addFromBin(assetId)
            contentItem: Column {
                spacing: 4
                Rectangle {
                    id: box
                    width: parent.width
                    height: width * 10 / 16
                    radius: Theme.radiusSm
                    color: Theme.surface2
                    clip: true
                    Image {
                        anchors.fill: parent
                        visible: tile.thumb !== ""
                        source: tile.thumb
                        fillMode: Image.PreserveAspectCrop
                    }
                    CornerMask {
                        anchors.fill: parent
                        radius: Theme.radiusSm
                        color: Theme.surface
                    }
                    Icon {
                        anchors.centerIn: parent
                        visible: tile.kind === "audio"
                        name: "music"
                        color: Theme.clipAudioWave
                        width: 24
                        height: 24
                    }
                    Badge {
                        visible: tile.durationText !== ""
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        anchors.margins: 4
                        text: tile.durationText
                        font.family: Theme.monoFace
                        font.pixelSize: 11
                    }
                    Rectangle {
                        visible: tile.hovered
                        anchors.centerIn: parent
                        width: 28
                        height: 28
                        radius: 14
                        color: Theme.accent
                        Icon {
                            anchors.centerIn: parent
                            name: "plus"
                            color: Theme.textOnAccent
                            width: 18
                            height: 18
                        }
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    text: tile.kindName
                    color: Theme.textMuted
                    font: Theme.xs
                }
            }
            background: Item {}
        }
    }
}
