import QtQuick
import Ruvo

// The tools for the current selection, in one scrolling row; centred when
// it fits. Which tools show and what they do is the ToolBar model's. With a
// selection, a back button clears it and the bar takes the surface tint.
Rectangle {
    id: bar
    required property EditorController editor
    property bool wide: false

    implicitHeight: wide ? 56 : Theme.toolBarHeight
    color: editor.hasSelection ? Theme.surface : Theme.bg
    Accessible.role: Accessible.ToolBar
    Accessible.name: "Herramientas"

    Rectangle {
        width: parent.width
        height: 1
        color: Theme.border
    }

    ToolBarModel {
        id: tools
        editor: bar.editor
        openPanel: bar.editor.openPanel
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: row.width
        contentHeight: height
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Row {
            id: row
            x: Math.max(0, (scroller.width - width) / 2)
            anchors.verticalCenter: parent.verticalCenter
            spacing: bar.wide ? 4 : 0
            leftPadding: 8
            rightPadding: 8
            IconButton {
                anchors.verticalCenter: parent.verticalCenter
                visible: bar.editor.hasSelection
                iconName: "back"
                Accessible.name: "Quitar selección"
                onClicked: {
                    bar.editor.select("")
                    bar.editor.closePanel()
                }
            }
            Repeater {
                model: tools.tools
                ToolButton {
                    required property var modelData
                    objectName: "tool." + modelData.id
                    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                    text: modelData.label
                    iconName: modelData.icon
                    enabled: modelData.enabled
                    active: modelData.active
                    wide: bar.wide
                    onClicked: tools.trigger(modelData.id)
                }
            }
        }
    }
}
