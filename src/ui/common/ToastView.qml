import QtQuick
import QtQuick.Controls.Basic
import Ruvo

// The current toast, if any: its text and its action button.
Rectangle {
    id: view
    objectName: "toastView"
    required property Toast toast

    visible: toast.visible
    width: Math.min(parent ? parent.width - 32 : 360, row.implicitWidth + 32)
    height: row.implicitHeight + 24
    radius: 14
    color: toast.kind === "error" ? "#3A1420" : "#1C2338"
    border.color: toast.kind === "error" ? "#FF5470" : "#2A3350"

    Accessible.role: toast.kind === "error" ? Accessible.AlertMessage : Accessible.StatusBar
    Accessible.name: toast.text

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 12
        Text {
            objectName: "toastText"
            text: view.toast.text
            color: "#F2F4FA"
            font.pixelSize: 14
            wrapMode: Text.Wrap
            width: Math.min(implicitWidth, 480)
        }
        Button {
            visible: view.toast.actionLabel !== ""
            text: view.toast.actionLabel
            Accessible.name: view.toast.actionLabel
            onClicked: view.toast.runAction()
        }
    }
}
