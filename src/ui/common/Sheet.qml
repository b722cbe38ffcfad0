import QtQuick
import Ruvo

// The modal sheet dialogs are built on. It covers its parent (a screen) with
// the scrim; a click on the scrim or Escape anywhere asks it to close, and
// the owner decides by setting `open`.
Item {
    id: sheet
    property string title
    property bool open: false
    signal closeRequested()
    default property alias content: body.data

    anchors.fill: parent
    visible: open
    z: 100

    SheetLayout {
        id: layout
        windowWidth: sheet.width
        windowHeight: sheet.height
    }

    Shortcut {
        sequences: ["Escape"]
        enabled: sheet.open
        context: Qt.WindowShortcut
        onActivated: sheet.closeRequested()
    }

    Rectangle {
        objectName: "scrim"
        anchors.fill: parent
        color: Theme.scrim
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            onClicked: sheet.closeRequested()
            onWheel: (wheel) => wheel.accepted = true
        }
    }

    Shadow {
        target: panel
        radius: panel.radius
    }

    Rectangle {
        id: panel
        objectName: "sheetPanel"
        property real rise: 0

        Accessible.role: Accessible.Dialog
        Accessible.name: sheet.title
        width: layout.sheetWidth
        height: Math.min(column.implicitHeight + 12 + 24, sheet.height)
        x: (sheet.width - width) / 2
        y: (layout.centred ? (sheet.height - height) / 2 : sheet.height - height) + rise
        radius: layout.centred ? Theme.radiusLg : Theme.radiusSheet
        color: Theme.surface

        // Square bottom corners when the sheet sits on the window's edge.
        Rectangle {
            visible: !layout.centred
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: parent.radius
            color: parent.color
        }

        // Clicks inside the sheet stay there.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
        }

        Flickable {
            anchors.fill: parent
            contentHeight: column.implicitHeight + 12 + 24
            interactive: layout.scrolls && contentHeight > height
            boundsBehavior: Flickable.StopAtBounds
            clip: layout.scrolls

            Column {
                id: column
                x: 24
                y: 12
                width: panel.width - 48
                spacing: 0

                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 36
                    height: 4
                    radius: 2
                    color: Theme.surface3
                }
                Item { width: 1; height: 16 }
                Text {
                    width: parent.width
                    textFormat: Text.PlainText
                    text: sheet.title
                    font: Theme.lg
                    lineHeight: Theme.lineHeight.lg
                    lineHeightMode: Text.FixedHeight
                    color: Theme.text
                    elide: Text.ElideRight
                }
                Item { width: 1; height: 16 }
                Item {
                    id: body
                    width: parent.width
                    implicitHeight: childrenRect.height
                    height: implicitHeight
                }
            }
        }

        states: State {
            name: "hidden"
            when: !sheet.open
            PropertyChanges { target: panel; rise: 24; opacity: 0 }
        }
        transitions: Transition {
            from: "hidden"
            NumberAnimation {
                properties: "rise,opacity"
                duration: Theme.motionSheet
                easing.type: Easing.BezierSpline
                easing.bezierCurve: Theme.easing
            }
        }
    }
}
