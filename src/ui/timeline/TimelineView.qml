import QtQuick
import QtQuick.Templates as T
import Ruvo

// The lanes against time under a fixed, centred playhead: scrolling is
// seeking. Everything it shows and does is decided by its controller; this
// file draws the controller's layout and hands it the pointer.
Item {
    id: view
    property EditingController editing
    property ImportController imports
    property SheetsController sheets
    readonly property TimelineController controller: timeline

    clip: true

    TimelineController {
        id: timeline
        objectName: "timelineController"
        editing: view.editing
        touchArea: view
        viewportWidth: flick.width
        viewportHeight: flick.height
        windowWidth: view.Window.width
        windowHeight: view.Window.height
        userScrolling: flick.moving
        onScrollRequested: (x) => { flick.contentX = x }
        onAddClipsRequested: view.imports.pickFiles("all")
        onAddTextRequested: view.sheets.openTextEntry()
        onAddAudioRequested: view.editing.togglePanel("audio")
        onTransitionRequested: (itemId) => view.editing.transitionAt(itemId)
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.bg
    }

    Flickable {
        id: flick
        anchors.fill: parent
        Accessible.name: "Línea de tiempo"
        Accessible.role: Accessible.Pane
        contentWidth: timeline.contentWidth
        contentHeight: Math.max(height, timeline.contentHeight)
        flickableDirection: Flickable.AutoFlickIfNeeded
        boundsBehavior: Flickable.StopAtBounds
        // While playing the view only follows the playhead.
        interactive: !timeline.pinching && !timeline.playing
        onContentXChanged: timeline.scrolled(contentX)

        Item {
            id: content
            width: flick.contentWidth
            height: flick.contentHeight

            // A click on the ruler or an empty stretch of a lane seeks.
            TapHandler {
                onTapped: (point) => timeline.seekAt(point.position.x - flick.contentX)
            }

            Repeater {
                model: timeline.marks
                delegate: Item {
                    id: mark
                    required property real markX
                    required property real dotX
                    required property string markLabel
                    Text {
                        x: mark.markX - width / 2
                        y: 7
                        textFormat: Text.PlainText
                        text: mark.markLabel
                        color: Theme.textDim
                        font.family: Theme.monoFace
                        font.pixelSize: 10
                    }
                    Rectangle {
                        x: mark.dotX - 1.5
                        y: 12
                        width: 3
                        height: 3
                        radius: 1.5
                        color: Theme.textDim
                    }
                }
            }

            Repeater {
                model: timeline.lanes
                delegate: Item {
                    id: lane
                    required property int index
                    required property string laneKind
                    required property real laneTop
                    required property real laneHeight
                    required property bool hintShown
                    required property real hintX
                    required property string hintText
                    y: laneTop
                    height: laneHeight
                    width: content.width

                    Button {
                        objectName: lane.laneKind + "Hint"
                        visible: lane.hintShown
                        x: lane.hintX
                        anchors.verticalCenter: parent.verticalCenter
                        size: "small"
                        implicitHeight: Math.min(28, lane.height - 4)
                        iconName: "plus"
                        text: lane.hintText
                        enabled: !timeline.playing
                        onClicked: timeline.addFromHint(lane.index)
                    }
                }
            }

            Repeater {
                model: timeline.clips
                delegate: ClipView {
                    controller: timeline
                }
            }

            Repeater {
                model: timeline.junctions
                delegate: T.Button {
                    id: junction
                    required property string itemId
                    required property real junctionX
                    required property real junctionY
                    required property bool hasTransition
                    required property string junctionName
                    required property string junctionIcon
                    x: junctionX - 11
                    y: junctionY - 11
                    z: 5
                    width: 22
                    height: 22
                    visible: !timeline.playing
                    enabled: !timeline.playing
                    Accessible.name: junctionName
                    focusPolicy: Qt.StrongFocus
                    background: Rectangle {
                        radius: Theme.radiusXs
                        color: junction.hasTransition ? Theme.accent2 : Theme.surface3
                        border.width: 1
                        border.color: Theme.bg
                        FocusRing { control: junction; controlRadius: Theme.radiusXs }
                    }
                    contentItem: Item {
                        Icon {
                            anchors.centerIn: parent
                            width: 14
                            height: 14
                            strokeWidth: 2
                            name: junction.junctionIcon
                            color: junction.hasTransition ? Theme.bg : Theme.text
                        }
                    }
                    onClicked: timeline.junction(junction.itemId)
                }
            }

            T.Button {
                id: addClips
                x: timeline.addX
                y: timeline.addY
                width: 40
                height: 40
                enabled: !timeline.playing
                opacity: enabled ? 1 : 0.4
                Accessible.name: "Agregar clips"
                focusPolicy: Qt.StrongFocus
                background: Rectangle {
                    radius: Theme.radiusSm
                    color: addClips.hovered ? Theme.surface3 : Theme.surface2
                    FocusRing { control: addClips; controlRadius: Theme.radiusSm }
                }
                contentItem: Item {
                    Icon { anchors.centerIn: parent; name: "plus" }
                }
                onClicked: timeline.addClips()
            }
        }
    }

    // The playhead stays in the middle; the lanes move under it.
    Item {
        x: view.width / 2 - 5
        width: 10
        height: view.height
        z: 10
        Rectangle {
            x: 4
            y: 4
            width: 2
            height: parent.height - 4
            color: Theme.playhead
        }
        Rectangle {
            y: 0
            width: 10
            height: 10
            radius: 5
            color: Theme.playhead
        }
    }

    T.Button {
        id: mute
        x: 0
        y: timeline.mainTop - flick.contentY
        z: 11
        width: 72
        height: timeline.mainHeight
        checkable: false
        enabled: !timeline.playing
        Accessible.name: timeline.muteName
        Accessible.checkable: true
        Accessible.checked: timeline.mainMuted
        focusPolicy: Qt.StrongFocus
        background: Rectangle {
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0.55; color: Theme.bg }
                GradientStop { position: 1; color: "transparent" }
            }
            FocusRing { control: mute; controlRadius: Theme.radiusSm }
        }
        contentItem: Item {
            Rectangle {
                x: 10
                anchors.verticalCenter: parent.verticalCenter
                width: 36
                height: 36
                radius: 18
                color: timeline.mainMuted ? Theme.accent2 : Theme.surface2
                opacity: mute.enabled ? 1 : 0.4
                Icon {
                    anchors.centerIn: parent
                    name: timeline.muteIcon
                    color: timeline.mainMuted ? Theme.bg : Theme.text
                }
            }
        }
        onClicked: timeline.toggleMute()
    }

    Row {
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 8
        spacing: 6
        z: 11
        Repeater {
            model: [{ name: "Alejar", icon: "zoomOut" }, { name: "Acercar", icon: "zoomIn" }]
            delegate: T.Button {
                id: zoom
                required property var modelData
                width: 30
                height: 30
                Accessible.name: modelData.name
                focusPolicy: Qt.StrongFocus
                background: Rectangle {
                    radius: 15
                    color: zoom.hovered ? Theme.surface3 : Theme.surface2
                    FocusRing { control: zoom }
                }
                contentItem: Item {
                    Icon { anchors.centerIn: parent; width: 16; height: 16; name: zoom.modelData.icon }
                }
                onClicked: modelData.icon === "zoomIn" ? timeline.zoomIn() : timeline.zoomOut()
            }
        }
    }

    // The wheel with Ctrl zooms instead of scrolling; without it, when the
    // lanes fit, it moves along time, which seeks as a hand scroll does.
    Item {
        anchors.fill: parent
        z: 12
        WheelHandler {
            target: null
            acceptedModifiers: Qt.ControlModifier
            onWheel: (event) => timeline.wheel(event.angleDelta.y, true)
        }
        WheelHandler {
            target: null
            acceptedModifiers: Qt.NoModifier
            orientation: Qt.Vertical
            enabled: timeline.wheelScrollsTime
            onWheel: (event) => { flick.contentX = timeline.wheelScrollTarget(event.angleDelta.y) }
        }
    }
}
