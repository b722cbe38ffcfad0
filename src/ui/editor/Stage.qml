import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Ruvo

// The viewer with the picture the player draws (and the manipulation slot
// over it), the first-clip button of an empty project, and the transport.
Item {
    id: stage
    required property TransportController transport
    required property EditingController editing
    required property ImportController imports
    required property ArrangementController arrangement
    property bool wide: true
    readonly property int transportHeight: arrangement.transportHeight
    readonly property alias viewer: viewer

    Rectangle {
        id: viewerBox
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: transport.top
        color: stage.wide ? Theme.bg : Theme.bgViewer

        PreviewView {
            id: viewer
            objectName: "viewer"
            anchors.fill: parent
            anchors.margins: stage.wide ? 16 : 0
            transport: stage.transport
            Accessible.role: Accessible.Graphic
            Accessible.name: "Vista previa"
        }

        // Manipulation slot: the layer over the picture, while the project
        // is not empty. The viewer is the drawing surface itself, so the
        // picture is fitted in all of it.
        ManipulationLayer {
            transport: stage.transport
            viewer: viewer
            inset: 0
            visible: !stage.transport.empty
        }

        T.Button {
            id: firstClip
            visible: stage.transport.empty
            anchors.fill: parent
            Accessible.name: "Agrega tu primer clip"
            onClicked: stage.imports.pickFiles("all")
            background: Item {}
            contentItem: Item {
                Column {
                    anchors.centerIn: parent
                    spacing: 12
                    Item {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 64
                        height: 64
                        GradientFill {
                            anchors.fill: parent
                            radius: 32
                        }
                        Icon {
                            anchors.centerIn: parent
                            name: "plus"
                            color: Theme.textOnAccent
                            width: 28
                            height: 28
                        }
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        textFormat: Text.PlainText
                        text: "Agrega tu primer clip"
                        color: Theme.text
                        font: Theme.base
                    }
                }
            }
        }
    }

    Item {
        id: transport
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: stage.transportHeight

        Row {
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            Text {
                objectName: "playheadText"
                textFormat: Text.PlainText
                text: stage.transport.playheadText + " "
                color: Theme.text
                font: Theme.timecode
            }
            Text {
                objectName: "durationText"
                textFormat: Text.PlainText
                text: "/ " + stage.transport.durationText
                color: Theme.textMuted
                font: Theme.timecode
            }
        }

        IconButton {
            anchors.centerIn: parent
            iconName: stage.transport.playing ? "pause" : "play"
            Accessible.name: stage.transport.playLabel
            enabled: !stage.transport.empty
            onClicked: stage.transport.togglePlay()
        }

        Row {
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            IconButton {
                iconName: "undo"
                Accessible.name: "Deshacer"
                enabled: stage.editing.canUndo
                onClicked: stage.editing.undo()
            }
            IconButton {
                iconName: "redo"
                Accessible.name: "Rehacer"
                enabled: stage.editing.canRedo
                onClicked: stage.editing.redo()
            }
            IconButton {
                iconName: "fullscreen"
                Accessible.name: "Pantalla completa"
                onClicked: stage.arrangement.toggleFullscreen()
            }
        }
    }
}
