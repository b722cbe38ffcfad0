import QtQuick
import Ruvo

// The menu of a project card, over the whole card: what else can be done
// with the project besides opening and deleting it.
Rectangle {
    id: menu
    property string projectName
    signal showVersions()
    signal dismiss()

    radius: Theme.radiusMd
    color: Theme.surface
    border.width: 1
    border.color: Theme.border
    Accessible.role: Accessible.PopupMenu
    Accessible.name: "Opciones de " + projectName

    // The cover takes the clicks that would reach the card under it.
    MouseArea {
        anchors.fill: parent
    }

    Column {
        anchors.centerIn: parent
        width: parent.width - 24
        spacing: 8
        Button {
            width: parent.width
            size: "small"
            text: "Versiones anteriores"
            onClicked: menu.showVersions()
        }
        Button {
            width: parent.width
            size: "small"
            variant: "secondary"
            text: "Cerrar"
            onClicked: menu.dismiss()
        }
    }
}
