import QtQuick
import Ruvo

// The tools for the current selection, in one scrolling row; centred when
// it fits. Which tools show and what they do is the ToolBar model's.
Item {
    id: bar
    required property EditorController editor
    property bool wide: false

    implicitHeight: wide ? 56 : Theme.toolBarHeight

    ToolBar {
        id: tools
        editor: bar.editor
        openPanel: bar.editor.openPanel ?? ""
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
            Repeater {
                model: tools.tools
                ToolButton {
                    required property var modelData
                    objectName: "tool_" + modelData.id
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
