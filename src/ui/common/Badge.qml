import QtQuick
import Ruvo

// A small dark label over a picture.
Rectangle {
    property alias text: label.text
    property alias font: label.font

    width: label.implicitWidth + 12
    height: label.implicitHeight + 4
    radius: Theme.radiusSm
    color: "#b306080e"

    Text {
        id: label
        textFormat: Text.PlainText
        anchors.centerIn: parent
        color: Theme.text
    }
}
