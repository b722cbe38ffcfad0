import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Ruvo

// The viewer with the picture the player draws (and the manipulation slot
// over it), the first-clip button of an empty project, and the transport.
Item {
    id: stage
    required property EditorController editor
    property bool wide: true
    property bool shortHeight: false
    readonly property int transportHeight: shortHeight && !wide ? 36 : 48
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
            editor: stage.editor
            Accessible.role: Accessible.Graphic
            Accessible.name: "Vista previa"
        }

        // Manipulation slot: the layer over the picture, while the project
        // is not empty. The viewer is the drawing surface itself, so the
        // picture is fitted in all of it.
        ManipulationLayer {
            editor: stage.editor
            viewer: viewer
            inset: 0
            visible: !stage.editor.empty
        }

        T.Button {
            id: firstClip
            visible: stage.editor.empty
            anchors.fill: parent
            Accessible.name: "Agrega tu primer clip"
            onClicked: stage.editor.pickFiles("all")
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
                text: stage.editor.playheadText + " "
                color: Theme.text
                font: Theme.timecode
            }
            Text {
                objectName: "durationText"
                textFormat: Text.PlainText
                text: "/ " + stage.editor.durationText
                color: Theme.textMuted
                font: Theme.timecode
            }
        }

        IconButton {
            anchors.centerIn: parent
            iconName: stage.editor.playing ? "pause" : "play"
            Accessible.name: stage.editor.playLabel
            enabled: !stage.editor.empty
            onClicked: stage.editor.togglePlay()
        }

        Row {
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            IconButton {
                iconName: "undo"
                Accessible.name: "Deshacer"
                enabled: stage.editor.canUndo
                onClicked: stage.editor.undo()
            }
            IconButton {
                iconName: "redo"
                Accessible.name: "Rehacer"
                enabled: stage.editor.canRedo
                onClicked: stage.editor.redo()
            }
            IconButton {
                iconName: "fullscreen"
                Accessible.name: "Pantalla completa"
                onClicked: stage.editor.toggleFullscreen()
            }
        }
    }
}
