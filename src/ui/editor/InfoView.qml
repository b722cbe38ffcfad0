import QtQuick
import QtQuick.Layouts
import Ruvo

// The inspector without a panel: the selected item's facts, or the
// project's.
Item {
    id: info
    required property EditingController editing

    Column {
        x: 20
        y: 20
        width: parent.width - 40
        spacing: 12
        Text {
            objectName: "infoHeading"
            textFormat: Text.PlainText
            text: info.editing.infoHeading
            color: Theme.text
            font: Theme.lg
        }
        GridLayout {
            width: parent.width
            columns: 2
            rowSpacing: 8
            Repeater {
                model: info.editing.infoRows
                delegate: Text {
                    required property string label
                    required property int index
                    Layout.row: index
                    Layout.column: 0
                    textFormat: Text.PlainText
                    text: label
                    color: Theme.textMuted
                    font: Theme.sm
                }
            }
            Repeater {
                model: info.editing.infoRows
                delegate: Text {
                    required property string value
                    required property int index
                    Layout.row: index
                    Layout.column: 1
                    Layout.alignment: Qt.AlignRight
                    textFormat: Text.PlainText
                    text: value
                    color: Theme.text
                    font: Theme.timecode
                }
            }
        }
        Text {
            width: parent.width
            textFormat: Text.PlainText
            text: info.editing.infoNote
            color: Theme.textDim
            font: Theme.xs
            wrapMode: Text.Wrap
        }
    }
}
