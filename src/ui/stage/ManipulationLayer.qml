import QtQuick
import Ruvo

// The transparent layer over the preview picture: it picks, moves, pinches,
// turns and scales the selected item, and draws its selection box, corner
// handle and the centre guides. It lies over `viewer`, on the picture's own
// rectangle; every decision is the controller's. `inset` is the margin
// inside the viewer around the box the picture is fitted in (0 when the
// viewer is the drawing surface itself).
Item {
    id: root
    required property TransportController transport
    required property Item viewer
    property real inset: 6

    parent: viewer
    anchors.fill: parent
    z: 1

    ManipulationController {
        id: controller
        transport: root.transport
        viewerSize: Qt.size(root.width, root.height)
        inset: root.inset
        pixelRatio: root.Screen.devicePixelRatio
    }

    PointerSurface {
        id: layer
        objectName: "manipulationLayer"
        visible: controller.measured
        x: controller.layerRect.x
        y: controller.layerRect.y
        width: controller.layerRect.width
        height: controller.layerRect.height

        onPressed: (pointer, px, py) => controller.press(pointer, px, py)
        onMoved: (pointer, px, py) => controller.move(pointer, px, py)
        onReleased: (pointer) => controller.release(pointer)
        onWheeled: (dx, dy, shift) => controller.wheel(dx, dy, shift)

        Rectangle {
            objectName: "verticalGuide"
            visible: controller.verticalGuide
            x: Math.round(parent.width / 2)
            width: 1
            height: parent.height
            color: Theme.accent
        }
        Rectangle {
            objectName: "horizontalGuide"
            visible: controller.horizontalGuide
            y: Math.round(parent.height / 2)
            width: parent.width
            height: 1
            color: Theme.accent
        }

        Item {
            objectName: "selectionBox"
            visible: controller.hasBox
            x: controller.boxCentre.x - width / 2
            y: controller.boxCentre.y - height / 2
            width: controller.boxSize.width
            height: controller.boxSize.height
            rotation: controller.boxRotation

            // A faint dark outline keeps the white line visible on white.
            Rectangle {
                anchors.fill: parent
                anchors.margins: -1.5
                color: "transparent"
                border.width: 1
                border.color: "#59000000"
            }
            Rectangle {
                anchors.fill: parent
                color: "transparent"
                border.width: 1.5
                border.color: Theme.select
            }
        }

        PointerSurface {
            id: handle
            objectName: "cornerHandle"
            visible: controller.hasBox
            width: 22
            height: 22
            x: controller.corner.x - width / 2
            y: controller.corner.y - height / 2
            Accessible.role: Accessible.Slider
            Accessible.name: "Tamaño y giro"

            onPressed: (pointer, px, py) => {
                const at = mapToItem(layer, px, py)
                controller.pressCorner(pointer, at.x, at.y)
            }
            onMoved: (pointer, px, py) => {
                const at = mapToItem(layer, px, py)
                controller.moveCorner(pointer, at.x, at.y)
            }
            onReleased: (pointer) => controller.releaseCorner(pointer)
            onWheeled: (dx, dy, shift) => controller.wheel(dx, dy, shift)

            HoverHandler {
                cursorShape: Qt.SizeFDiagCursor
            }
            Rectangle {
                anchors.fill: parent
                radius: width / 2
                color: Theme.select
                border.width: 1
                border.color: "#59000000"
            }
            Canvas {
                anchors.fill: parent
                onPaint: {
                    const c = getContext("2d")
                    c.reset()
                    c.strokeStyle = "#06080e"
                    c.lineWidth = 1.6
                    c.lineCap = "round"
                    c.lineJoin = "round"
                    c.beginPath()
                    c.moveTo(7, 7); c.lineTo(15, 15)
                    c.moveTo(7, 11); c.lineTo(7, 7); c.lineTo(11, 7)
                    c.moveTo(15, 11); c.lineTo(15, 15); c.lineTo(11, 15)
                    c.stroke()
                }
            }
        }
    }
}
