import QtQuick
import QtQuick.Templates as T
import Ruvo

// A 64 px choice of a look with its label under it; what the look shows
// (a picture, a glyph, a moving preview) is the tile's content. A tile
// with only an icon is the "none" choice.
T.Button {
    id: tile
    property string iconName: ""
    default property alias face: faceBox.data

    implicitWidth: 72
    implicitHeight: 64 + 6 + 16
    focusPolicy: Qt.StrongFocus
    Accessible.name: text
    Accessible.checkable: true
    Accessible.checked: checked

    contentItem: Column {
        spacing: 6
        Rectangle {
            id: faceBox
            anchors.horizontalCenter: parent.horizontalCenter
            width: 64
            height: 64
            radius: Theme.radiusMd
            clip: true
            color: Theme.surface2
            border.width: tile.checked ? 2 : 0
            border.color: Theme.text
            Icon {
                visible: tile.iconName !== ""
                anchors.centerIn: parent
                name: tile.iconName
                color: Theme.text
            }
            FocusRing { control: tile; controlRadius: Theme.radiusMd }
        }
        Text {
            width: tile.width
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            textFormat: Text.PlainText
            text: tile.text
            color: tile.checked ? Theme.text : Theme.textMuted
            font.family: Theme.face
            font.weight: Font.DemiBold
            font.pixelSize: 11
        }
    }
}
