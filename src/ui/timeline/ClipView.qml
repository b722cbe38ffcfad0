import QtQuick
import Ruvo

// One item of a lane, as its controller laid it out: the look of its kind,
// its label, badges, filmstrip or sound, and when selected its outline,
// duration and trim handles. A pressed toggle whose pressed state is the
// selection; pointer events go to the controller in view coordinates.
Item {
    id: clipView
    required property TimelineController controller
    required property string clipId
    required property string look
    required property int kind
    required property real clipX
    required property real clipTop
    required property real clipWidth
    required property real clipHeight
    required property string label
    required property string name
    required property string icon
    required property string sticker
    required property bool labelShown
    required property bool badgesShown
    required property var effects
    required property string rate
    required property bool muted
    required property string duration
    required property bool selected
    required property bool outlined
    required property bool dragging
    required property real tileOpacity
    required property var tiles
    required property var frames
    required property var levels
    required property real levelsX

    readonly property color fill: look === "overlay" ? Theme.clipOverlay
                                : look === "text" ? Theme.clipText
                                : look === "sub" ? Theme.clipSubtitle
                                : look === "audio" ? Theme.clipAudio
                                : Theme.clipVideo

    x: clipX
    y: clipTop
    width: clipWidth
    height: clipHeight
    z: dragging ? 7 : outlined ? 6 : 1
    enabled: !controller.playing
    opacity: dragging ? 0.85 : 1

    Accessible.role: Accessible.Button
    Accessible.name: name
    Accessible.checkable: true
    Accessible.checked: selected
    Accessible.onPressAction: controller.toggleClip(clipId)

    Rectangle {
        id: body
        anchors.fill: parent
        radius: clipView.outlined ? 0 : 6
        color: clipView.fill
        clip: true

        Repeater {
            model: clipView.kind === ClipListModel.Media ? clipView.tiles : []
            delegate: Image {
                required property var modelData
                x: modelData.x
                width: modelData.width
                height: body.height
                opacity: clipView.tileOpacity
                source: clipView.frames[modelData.frame] || ""
                fillMode: Image.PreserveAspectCrop
                asynchronous: false
                smooth: true
            }
        }

        Waveform {
            visible: clipView.kind === ClipListModel.Audio
            anchors.fill: parent
            levels: clipView.levels
            levelsX: clipView.levelsX
            color: Theme.clipAudioWave
        }

        Row {
            x: 6
            y: clipView.kind === ClipListModel.Media ? 4 : (parent.height - height) / 2
            width: parent.width - 12
            spacing: 4
            visible: clipView.labelShown
            Text {
                visible: clipView.sticker !== ""
                textFormat: Text.PlainText
                text: clipView.sticker
                font.pixelSize: 15
                anchors.verticalCenter: parent.verticalCenter
            }
            Icon {
                visible: clipView.icon !== ""
                name: clipView.icon
                width: 12
                height: 12
                color: Theme.clipLabel
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                width: Math.max(0, parent.width - x)
                text: clipView.label
                color: Theme.clipLabel
                font.family: Theme.face
                font.weight: 600
                font.pixelSize: 11
                elide: Text.ElideRight
                maximumLineCount: 1
                textFormat: Text.PlainText
                style: clipView.kind === ClipListModel.Media ? Text.Raised : Text.Normal
                styleColor: "#80000000"
                anchors.verticalCenter: parent.verticalCenter
            }
        }

        Row {
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            anchors.margins: 3
            spacing: 2
            visible: (clipView.rate !== "" || clipView.muted) && clipView.badgesShown
            Rectangle {
                visible: clipView.rate !== ""
                width: rateText.implicitWidth + 6
                height: 14
                radius: 3
                color: "#cc06080e"
                Text {
                    id: rateText
                    anchors.centerIn: parent
                    textFormat: Text.PlainText
                    text: clipView.rate
                    color: Theme.text
                    font.family: Theme.face
                    font.weight: Font.Bold
                    font.pixelSize: 9
                }
            }
            Rectangle {
                visible: clipView.muted
                width: 14
                height: 14
                radius: 3
                color: "#cc06080e"
                Icon { anchors.centerIn: parent; name: "mute"; width: 11; height: 11; color: Theme.text }
            }
        }

        Rectangle {
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 3
            visible: clipView.effects.length > 0 && clipView.badgesShown
            width: badges.implicitWidth + 6
            height: 14
            radius: 3
            color: "#cc06080e"
            Row {
                id: badges
                anchors.centerIn: parent
                spacing: 2
                Repeater {
                    model: clipView.effects
                    delegate: Icon {
                        required property string modelData
                        name: modelData
                        width: 11
                        height: 11
                        color: Theme.accent2
                    }
                }
            }
        }
    }

    Rectangle {
        anchors.fill: parent
        visible: clipView.outlined
        color: "transparent"
        border.width: 2
        border.color: Theme.select
    }

    Text {
        objectName: "clipDuration"
        visible: clipView.outlined
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 4
        textFormat: Text.PlainText
        text: clipView.duration
        color: Theme.text
        font.family: Theme.monoFace
        font.pixelSize: 10
        style: Text.Outline
        styleColor: "#99000000"
    }

    // A tap selects or deselects. The selected clip is dragged from 6 px on,
    // and holds its pointer so that the lanes do not scroll under it; a tap
    // cut short by a drag never happens, which swallows the click after it.
    TapHandler {
        // Taken at the press, so the lane under the clip does not seek.
        gesturePolicy: TapHandler.ReleaseWithinBounds
        onTapped: clipView.controller.toggleClip(clipView.clipId)
    }
    DragHandler {
        target: null
        yAxis.enabled: false
        enabled: clipView.selected
        dragThreshold: 6
        // Takes the pointer from the tap, and gives it to nothing (no scroll).
        grabPermissions: PointerHandler.CanTakeOverFromAnything
        onActiveChanged: {
            if (active) {
                clipView.controller.pressClip(clipView.clipId, centroid.scenePressPosition.x)
                clipView.controller.moveClip(centroid.scenePosition.x)
            } else {
                clipView.controller.releaseClip()
            }
        }
        onCentroidChanged: if (active) clipView.controller.moveClip(centroid.scenePosition.x)
    }

    TrimHandle {
        visible: clipView.outlined
        edge: "left"
        controller: clipView.controller
        x: -width
    }
    TrimHandle {
        visible: clipView.outlined
        edge: "right"
        controller: clipView.controller
        x: clipView.width
    }
}
