import QtQuick
import Ruvo

// A white bar just outside one edge of the selected clip; dragging it trims
// that edge, live, as one step.
Item {
    id: handle
    required property TimelineController controller
    property string edge: "left"

    width: 14
    height: parent.height
    z: 5

    Accessible.role: Accessible.Slider
    Accessible.name: edge === "left" ? "Recortar inicio" : "Recortar final"

    Rectangle {
        anchors.fill: parent
        radius: 3
        color: Theme.select
        Rectangle {
            anchors.centerIn: parent
            width: 2
            height: parent.height * 0.4
            radius: 1
            color: Theme.bg
        }
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.SizeHorCursor
        preventStealing: true
        onPressed: (mouse) => handle.controller.pressTrim(handle.edge, mapToItem(null, mouse.x, 0).x)
        onPositionChanged: (mouse) => handle.controller.moveTrim(mapToItem(null, mouse.x, 0).x)
        onReleased: handle.controller.endTrim()
        onCanceled: handle.controller.endTrim()
    }
}
