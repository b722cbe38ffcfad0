import QtQuick
import QtQuick.Templates as T
import Ruvo

Column {
    id: view
    property EditingController editing
    property bool wide
    width: parent ? parent.width : 360
    spacing: 10

    StickerPanel { id: ctl; objectName: "panelModel"; editing: view.editing }

    TileRow {
        name: "Categorías"
        Repeater {
            model: ctl.categories
            Chip {
                required property var model
                required property int index
                text: model.label
                checked: model.pressed
                onClicked: ctl.setCategory(index)
            }
        }
    }
    GridView {
        x: 16
        width: parent.width - 32
        height: Math.min(190, Math.ceil(count / Math.max(1, Math.floor(width / 48))) * 48)
        cellWidth: 48
        cellHeight: 48
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: ctl.stickers
        delegate: T.Button {
            required property string modelData
            width: 48
            height: 48
            Accessible.name: "Sticker " + modelData
            focusPolicy: Qt.StrongFocus
            onClicked: ctl.add(modelData)
            background: Rectangle {
                radius: Theme.radiusSm
                color: parent.hovered ? Theme.surface2 : "transparent"
                FocusRing { control: parent.parent; controlRadius: Theme.radiusSm }
            }
            contentItem: Text {
                textFormat: Text.PlainText
                text: modelData
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font.family: Theme.face
                font.pixelSize: 30
            }
        }
    }
}
