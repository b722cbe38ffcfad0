import QtQuick
import Ruvo

// The panels slot until the tool panels land: it names the open panel and
// closes it, and offers nothing it cannot do.
Rectangle {
    id: host
    required property EditorController editor
    property bool wide: true
    color: Theme.surface
    radius: wide ? 0 : Theme.radiusSheet

    Row {
        x: 20
        y: 16
        spacing: 8
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: host.editor.openPanel
            color: Theme.text
            font: Theme.lg
        }
    }
    IconButton {
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 8
        iconName: "x"
        Accessible.name: "Cerrar panel"
        onClicked: host.editor.closePanel()
    }
}
