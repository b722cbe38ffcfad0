import QtQuick
import Ruvo

// The current toast, if any: a pill with its text and its action button,
// above every other layer. Errors are alerts, the rest polite status.
Item {
    id: view
    objectName: "toastView"
    required property Toast toast
    readonly property bool error: toast.kind === Toast.Error

    visible: toast.visible
    width: pill.width
    height: pill.height
    z: 1000

    Shadow {
        target: pill
        radius: pill.radius
    }

    Rectangle {
        id: pill
        readonly property real available: view.parent ? view.parent.width : -1
        width: view.toast.pillWidth(available, row.implicitWidth)
        height: row.height + 24
        radius: Math.min(Theme.radiusPill, height / 2)
        color: view.error ? Theme.danger : Theme.surface3

        Accessible.role: view.error ? Accessible.AlertMessage : Accessible.StatusBar
        Accessible.name: view.toast.text

        Row {
            id: row
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12
            Text {
                objectName: "toastText"
                anchors.verticalCenter: parent.verticalCenter
                width: view.toast.textWidth(pill.available, implicitWidth,
                                            action.visible ? action.width : 0)
                textFormat: Text.PlainText
                text: view.toast.text
                color: view.error ? Theme.textOnAccent : Theme.text
                font.family: Theme.face
                font.weight: Font.DemiBold
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }
            Button {
                id: action
                objectName: "toastAction"
                anchors.verticalCenter: parent.verticalCenter
                visible: view.toast.hasAction
                size: "small"
                text: view.toast.actionLabel
                onClicked: view.toast.runAction()
            }
        }
    }
}
