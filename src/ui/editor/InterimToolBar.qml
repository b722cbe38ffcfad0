import QtQuick
import Ruvo

// The tool bar slot until the tool bar lands: the tools that already run
// here, as the controller lists them. With a selection, a back button
// clears it.
Rectangle {
    id: bar
    required property EditorController editor
    property bool wide: true
    color: editor.hasSelection ? Theme.surface : Theme.bg
    Accessible.role: Accessible.ToolBar
    Accessible.name: "Herramientas"

    Rectangle {
        width: parent.width
        height: 1
        color: Theme.border
    }

    // Centred when the tools fit, else scrolled sideways.
    Flickable {
        anchors.fill: parent
        contentWidth: Math.max(width, tools.width + 16)
        contentHeight: height
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Row {
            id: tools
            anchors.centerIn: parent
            spacing: bar.wide ? 4 : 0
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
                model: bar.editor.tools
                delegate: ToolButton {
                    required property var modelData
                    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                    objectName: "tool." + modelData.id
                    wide: bar.wide
                    text: modelData.label
                    iconName: modelData.icon
                    enabled: modelData.enabled
                    onClicked: bar.editor.runTool(modelData.id)
                }
            }
        }
    }
}
