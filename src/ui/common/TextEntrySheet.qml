import QtQuick
import QtQuick.Controls.Basic as Q
import QtQuick.Layouts
import Ruvo

// The sheet for writing a text: "Listo" passes the trimmed text to done(),
// "Cancelar", Escape and the scrim ask to close without a change.
Sheet {
    id: entrySheet
    property string initialText
    signal done(string text)

    title: entry.title
    onOpenChanged: {
        if (!open) return
        entry.initialText = initialText
        field.text = entry.text
        field.cursorPosition = entry.cursor
        field.forceActiveFocus()
    }

    TextEntry {
        id: entry
    }

    Column {
        width: parent.width
        spacing: 16

        Q.TextArea {
            id: field
            objectName: "textEntryField"
            width: parent.width
            height: Math.max(96, implicitHeight)
            wrapMode: TextEdit.Wrap
            placeholderText: "Escribe algo que se lea en 2 segundos"
            placeholderTextColor: Theme.textMuted
            Accessible.name: "Texto"
            color: Theme.text
            selectionColor: Theme.accent
            font: Theme.base
            padding: 14
            background: Rectangle {
                radius: Theme.radiusMd
                color: Theme.bg
                border.width: 1
                border.color: field.activeFocus ? Theme.accent : Theme.borderInput
            }
            onTextChanged: {
                if (text === entry.text) return
                entry.propose(text)
                if (text !== entry.text) {
                    text = entry.text
                    cursorPosition = entry.cursor
                }
            }
        }

        RowLayout {
            width: parent.width
            spacing: 12
            Button {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: "Cancelar"
                variant: "secondary"
                onClicked: entrySheet.closeRequested()
            }
            Button {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: "Listo"
                variant: "primary"
                iconName: "check"
                enabled: entry.canFinish
                onClicked: entrySheet.done(entry.result)
            }
        }
    }
}
