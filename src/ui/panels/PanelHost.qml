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

    Loader {
        width: parent.width
        source: chosen.view
        onLoaded: {
            item.editor = host.editor
            item.wide = Qt.binding(() => host.wide)
        }
    }
}
