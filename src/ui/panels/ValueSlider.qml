import QtQuick
import QtQuick.Templates as T
import Ruvo

// A panel's slider for one number: the value in the timecode face above a
// 4 px track, optional marks under it. A press (pointer or arrow key) opens
// a gesture on the panel's controller and the release closes it, so a drag
// and each key press are one undo step; the moves go to `moved`. While it
// has focus it keeps its keys from the editor's shortcuts.
Item {
    id: root
    required property PanelModel panel
    property string name
    property real value
    property real from: 0
    property real to: 1
    property real stepSize: 1
    property var format: (v) => String(v)
    property var marks: []
    signal moved(real value)

    readonly property alias pressed: slider.pressed
    implicitWidth: 240
    implicitHeight: column.implicitHeight

    Column {
        id: column
        width: parent.width
        spacing: 6

        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText
            text: root.format(slider.value)
            color: Theme.text
            font: Theme.timecode
        }

        T.Slider {
            id: slider
            objectName: "valueSlider"
            width: parent.width
            height: 28
            from: root.from
            to: Math.max(root.from, root.to)
            stepSize: root.stepSize
            snapMode: T.Slider.SnapAlways
            value: root.value
            focusPolicy: Qt.StrongFocus
            Accessible.name: root.name
            Accessible.description: root.format(value)

            onMoved: root.moved(value)
            onPressedChanged: pressed ? root.panel.beginGesture() : root.panel.endGesture()
            onActiveFocusChanged: if (!activeFocus) root.panel.endGesture()
            // The keys the slider uses itself never reach the editor's map.
            Keys.onShortcutOverride: (event) => {
                event.accepted = [Qt.Key_Left, Qt.Key_Right, Qt.Key_Up, Qt.Key_Down,
                                  Qt.Key_Home, Qt.Key_End, Qt.Key_PageUp, Qt.Key_PageDown]
                                 .indexOf(event.key) >= 0
            }
            Keys.onPressed: (event) => {
                // The editor's own keys stop here too; the slider's arrows
                // are taken by the slider itself after this.
                if (event.key === Qt.Key_Home || event.key === Qt.Key_End) {
                    root.panel.beginGesture()
                    root.moved(event.key === Qt.Key_Home ? slider.from : slider.to)
                    event.accepted = true
                }
            }
            Keys.onReleased: (event) => {
                if ((event.key === Qt.Key_Home || event.key === Qt.Key_End) && !event.isAutoRepeat)
                    root.panel.endGesture()
            }

            background: Item {
                x: slider.leftPadding
                y: slider.topPadding + slider.availableHeight / 2 - 2
                width: slider.availableWidth
                height: 4
                Rectangle {
                    anchors.fill: parent
                    radius: 2
                    color: Theme.surface3
                }
                Rectangle {
                    width: slider.visualPosition * parent.width
                    height: parent.height
                    radius: 2
                    color: Theme.text
                }
            }
            handle: Rectangle {
                x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
                y: slider.topPadding + slider.availableHeight / 2 - height / 2
                width: 22
                height: 22
                radius: 11
                color: Theme.text
                FocusRing { control: slider; controlRadius: 11 }
            }
        }

        Item {
            visible: root.marks.length > 0
            width: parent.width
            height: 14
            Repeater {
                model: root.marks
                Text {
                    required property real modelData
                    readonly property real at: root.to > root.from
                                               ? (modelData - root.from) / (root.to - root.from) : 0
                    x: Math.max(0, Math.min(parent.width - width, at * parent.width - width / 2))
                    textFormat: Text.PlainText
                    text: root.format(modelData)
                    color: Theme.textDim
                    font.family: Theme.monoFace
                    font.pixelSize: 11
                }
            }
        }
    }
}
