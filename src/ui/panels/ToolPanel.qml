import QtQuick
import Ruvo

// The frame of every tool panel: a 52 px header with the title and "Listo",
// then the panel's body. Wide, it is plain content of the inspector column;
// narrow, a sheet over the bottom of the editor that rises into place.
FocusScope {
    id: frame
    property string title
    property bool wide: false
    default property alias body: content.data
    signal closeRequested()

    implicitHeight: Math.max(wide ? 0 : 210, header.height + content.height)
    Accessible.role: Accessible.Dialog
    Accessible.name: title

    Shadow {
        target: surface
        visible: !frame.wide
    }
    Rectangle {
        id: surface
        anchors.fill: parent
        color: Theme.surface
        radius: frame.wide ? 0 : Theme.radiusSheet
        // Square bottom corners: the sheet sits on the editor's edge.
        Rectangle {
            visible: !frame.wide
            anchors.bottom: parent.bottom
            width: parent.width
            height: parent.radius
            color: parent.color
        }
    }

    Item {
        id: header
        width: parent.width
        height: 52
        Text {
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            text: frame.title
            color: Theme.text
            font.family: Theme.face
            font.weight: Font.Bold
            font.pixelSize: 15
        }
        IconButton {
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            width: 36
            height: 36
            iconName: "check"
            Accessible.name: "Listo"
            onClicked: frame.closeRequested()
        }
    }
    // The body scrolls when the frame is shorter than the panel.
    Flickable {
        id: scroller
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentWidth: width
        contentHeight: content.height
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        Item {
            id: content
            width: scroller.width
            height: childrenRect.height + 12
        }
    }

    // Rising into place: 24 px upward while fading in.
    transform: Translate { id: rise; y: 0 }
    Component.onCompleted: if (!wide && Theme.motionSheet > 0) entrance.start()
    ParallelAnimation {
        id: entrance
        NumberAnimation { target: rise; property: "y"; from: 24; to: 0; duration: Theme.motionSheet; easing.type: Easing.Bezier; easing.bezierCurve: Theme.easing }
        NumberAnimation { target: frame; property: "opacity"; from: 0; to: 1; duration: Theme.motionSheet; easing.type: Easing.Bezier; easing.bezierCurve: Theme.easing }
    }
}
