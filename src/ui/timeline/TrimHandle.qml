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

    HoverHandler {
        cursorShape: Qt.SizeHorCursor
    }
    // A press alone changes nothing; a drag trims live and ends as one step.
    TapHandler {
        gesturePolicy: TapHandler.ReleaseWithinBounds
    }
    DragHandler {
        target: null
        yAxis.enabled: false
        dragThreshold: 0
        // Takes the pointer from the tap, and gives it to nothing (no scroll).
        grabPermissions: PointerHandler.CanTakeOverFromAnything
        onActiveChanged: {
            if (active) {
                handle.controller.pressTrim(handle.edge, centroid.scenePressPosition.x)
                handle.controller.moveTrim(centroid.scenePosition.x)
            } else {
                handle.controller.endTrim()
            }
        }
        onCentroidChanged: if (active) handle.controller.moveTrim(centroid.scenePosition.x)
    }
}
