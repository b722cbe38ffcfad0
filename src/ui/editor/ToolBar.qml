import QtQuick
import Ruvo

// The tools for the current selection, in one scrolling row; centred when
// it fits. Which tools show and what they do is the ToolBar model's. With a
// selection, a back button clears it and the bar takes the surface tint.
Rectangle {
    id: bar
    required property EditingController editing
    required property ImportController imports
    required property SheetsController sheets
    property bool wide: false

    implicitHeight: wide ? 56 : Theme.toolBarHeight
    color: editing.hasSelection ? Theme.surface : Theme.bg
    Accessible.role: Accessible.ToolBar
    Accessible.name: "Herramientas"

    Rectangle {
        width: parent.width
        height: 1
        color: Theme.border
    }

    ToolBarModel {
        id: tools
        editing: bar.editing
        imports: bar.imports
        sheets: bar.sheets
        openPanel: bar.editing.openPanel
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
                visible: bar.editing.hasSelection
                iconName: "back"
                Accessible.name: "Quitar selección"
                onClicked: {
                    bar.editing.select("")
                    bar.editing.closePanel()
                }
            }
            Repeater {
                model: tools.tools
                ToolButton {
                    required property string toolId
                    required property string toolIcon
                    required property string toolLabel
                    required property bool toolEnabled
                    required property bool toolActive
                    objectName: "tool." + toolId
                    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                    text: toolLabel
                    iconName: toolIcon
                    enabled: toolEnabled
                    active: toolActive
                    wide: bar.wide
                    onClicked: tools.trigger(toolId)
                }
            }
        }
    }
}
