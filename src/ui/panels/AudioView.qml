import QtQuick
import QtQuick.Templates as T
import Ruvo

Column {
    id: view
    property EditingController editing
    property ImportController imports
    property bool wide
    width: parent ? parent.width : 360

    AudioPanel { id: ctl; objectName: "panelModel"; editing: view.editing; imports: view.imports }
    spacing: 12

    Grid {
        x: 16
        columns: Math.max(1, Math.floor((view.width - 32 + 8) / 148))
        spacing: 8
        Repeater {
            model: ctl.choices
            T.Button {
                id: choice
                required property var model
                width: Math.max(140, (view.width - 32 - 8 * (parent.columns - 1)) / parent.columns)
                height: 96
                Accessible.name: model.title
                focusPolicy: Qt.StrongFocus
                onClicked: ctl.choose(model.id)
                background: Rectangle {
                    radius: Theme.radiusMd
                    color: choice.hovered ? Theme.surface3 : Theme.surface2
                    FocusRing { control: choice; controlRadius: Theme.radiusMd }
                }
                contentItem: Column {
                    padding: 12
                    spacing: 4
                    Icon { name: choice.model.icon; color: Theme.accentText; width: 26; height: 26 }
                    Text { textFormat: Text.PlainText; text: choice.model.title; color: Theme.text; font.family: Theme.face; font.weight: Font.Bold; font.pixelSize: 14 }
                    Text { textFormat: Text.PlainText; text: choice.model.line; color: Theme.textMuted; font: Theme.xs }
                }
            }
        }
    }
    Text {
        objectName: "projectLoudness"
        visible: text !== ""
        x: 16
        width: view.width - 32
        textFormat: Text.PlainText
        text: ctl.loudness
        color: Theme.textMuted
        font: Theme.xs
        wrapMode: Text.Wrap
        Accessible.name: text
    }
}
