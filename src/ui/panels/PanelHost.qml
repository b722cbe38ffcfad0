import QtQuick
import Ruvo

// The inspector's panel slot: the open panel in its frame, its view chosen
// by the panel's kind; "Listo" closes it.
ToolPanel {
    id: host
    required property EditingController editing
    required property ImportController imports

    PanelFrame {
        id: chosen
        kind: host.editing.openPanel
    }

    title: chosen.title
    onCloseRequested: host.editing.closePanel()

    // Only the host on screen holds a panel: the screen has one for each
    // arrangement, and a hidden one would draw tiles and hold a recorder of
    // its own. A take running when the arrangement changes ends and is added.
    Loader {
        width: parent.width
        source: host.visible ? chosen.view : ""
        onLoaded: {
            item.editing = host.editing
            // Only the panels that bring files in take the import.
            if (item.imports !== undefined)
                item.imports = host.imports
            item.wide = Qt.binding(() => host.wide)
        }
    }
}
