import QtQuick
import QtQuick.Templates as T
import Ruvo

Column {
    id: view
    property EditingController editing
    property bool wide
    width: parent ? parent.width : 360

    FormatPanel { id: ctl; objectName: "panelModel"; editing: view.editing }

    Grid {
        id: grid
        x: 16
        columns: view.wide ? 2 : 4
        spacing: 8
        Repeater {
            model: ctl.options
            T.Button {
                id: card
                required property var model
                readonly property real longer: Math.max(model.width, model.height)
                width: (view.width - 32 - 8 * (grid.columns - 1)) / grid.columns
                height: 104
                Accessible.name: model.label
                Accessible.checkable: true
                Accessible.checked: model.pressed
                checked: model.pressed
                focusPolicy: Qt.StrongFocus
                onClicked: ctl.choose(model.key)
                background: Rectangle {
                    radius: Theme.radiusMd
                    color: card.checked ? Theme.accentSoft : Theme.surface2
                    border.width: card.checked ? 2 : 0
                    border.color: Theme.accent
                    FocusRing { control: card; controlRadius: Theme.radiusMd }
                }
                contentItem: Column {
                    topPadding: 10
                    spacing: 4
                    Item {
                        width: card.width
                        height: 36
                        Rectangle {
                            anchors.centerIn: parent
                            width: 34 * card.model.width / card.longer
                            height: 34 * card.model.height / card.longer
                            color: "transparent"
                            radius: 3
                            border.width: 2
                            border.color: card.checked ? Theme.accent2 : Theme.text
                        }
                    }
                    Text { textFormat: Text.PlainText; width: card.width; horizontalAlignment: Text.AlignHCenter; text: card.model.label; color: card.checked ? Theme.accent2 : Theme.text; font.family: Theme.face; font.weight: Font.Bold; font.pixelSize: 14 }
                    Text { textFormat: Text.PlainText; width: card.width; horizontalAlignment: Text.AlignHCenter; text: card.model.hint; color: Theme.textMuted; font: Theme.xs; elide: Text.ElideRight }
                }
            }
        }
    }
}
