import QtQuick
import Ruvo

// The inspector's panel slot: the open panel in its frame, its view chosen
// by the panel's kind; "Listo" closes it.
ToolPanel {
    id: host
    required property EditorController editor

    PanelFrame {
        id: chosen
        kind: host.editor.openPanel
    }

    title: chosen.title
    onCloseRequested: host.editor.closePanel()

    // Only the host on screen holds a panel: the screen has one for each
    // arrangement, and a hidden one would draw tiles and hold a recorder of
    // its own. A take running when the arrangement changes ends and is added.
    Loader {
        width: parent.width
        source: host.visible ? chosen.view : ""
        onLoaded: {
            item.editor = host.editor
            item.wide = Qt.binding(() => host.wide)
        }
    }
}
