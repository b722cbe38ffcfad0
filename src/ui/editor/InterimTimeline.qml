import QtQuick
import Ruvo

// The timeline slot until the timeline lands: the main lane's clips end to
// end, scaled to the width, with the playhead. Read-only, but a click selects
// a clip.
Rectangle {
    id: strip
    required property EditorController editor
    readonly property real span: Math.max(editor.duration, 1)
    color: Theme.bg

    Rectangle {
        width: parent.width
        height: 1
        color: Theme.border
    }

    Item {
        id: lane
        x: 16
        width: parent.width - 32
        anchors.verticalCenter: parent.verticalCenter
        height: 56

        Repeater {
            model: strip.editor.mainClips
            delegate: Rectangle {
                required property var modelData
                x: lane.width * modelData.start / strip.span
                width: Math.max(2, lane.width * modelData.duration / strip.span - 2)
                height: lane.height
                radius: Theme.radiusSm
                color: Theme.clipVideo
                border.width: modelData.selected ? 2 : 0
                border.color: Theme.select
                clip: true
                Accessible.role: Accessible.Button
                Accessible.name: modelData.label
                Text {
                    x: 8
                    y: 6
                    text: parent.modelData.label
                    color: Theme.clipLabel
                    font: Theme.xs
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: strip.editor.select(parent.modelData.id)
                }
            }
        }

        Rectangle {
            objectName: "playhead"
            visible: strip.editor.duration > 0
            x: lane.width * strip.editor.playhead / strip.span - 1
            y: -8
            width: 2
            height: lane.height + 16
            color: Theme.playhead
        }
    }
}
