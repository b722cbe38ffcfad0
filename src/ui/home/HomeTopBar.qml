import QtQuick
import Ruvo

// The wordmark and the promise that nothing leaves the device.
Rectangle {
    implicitHeight: Theme.topBarHeight
    color: Theme.bg

    Wordmark {
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        height: 26
    }

    Rectangle {
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        width: pillRow.implicitWidth + 20
        height: 28
        radius: height / 2
        color: Theme.surface2
        Row {
            id: pillRow
            anchors.centerIn: parent
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: "lock"
                color: Theme.accent2
                width: 14
                height: 14
                strokeWidth: 2
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: " Todo en tu dispositivo"
                font: Theme.xs
                color: Theme.textMuted
            }
        }
    }
}
