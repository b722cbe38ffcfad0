import QtQuick
import Ruvo

// The product's wordmark: the name in the heavy italic face with the brand
// gradient's cyan as its mark. Read as the image "Ruvo".
Item {
    implicitWidth: word.implicitWidth + 10
    Accessible.role: Accessible.Graphic
    Accessible.name: "Ruvo"

    Text {
        id: word
        anchors.verticalCenter: parent.verticalCenter
        textFormat: Text.PlainText
        text: "ruvo"
        font.family: Theme.face
        font.weight: Font.Black
        font.italic: true
        font.pixelSize: parent.height
        color: Theme.text
    }
    GradientFill {
        anchors.left: word.right
        anchors.leftMargin: 2
        y: word.y + word.baselineOffset - height
        width: 7
        height: 7
        radius: 3.5
    }
}
