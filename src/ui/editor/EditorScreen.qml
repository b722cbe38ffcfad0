import QtQuick
import QtQuick.Layouts
import QtQuick.Window
import Ruvo

// The one screen on which a project is edited: top bar, media bin, stage
// with the viewer and the transport, inspector, tool bar and timeline, wide
// (three columns) or narrow (one column) by the window size, and the sheets
// over it. Every decision is the controller's; the slots marked below take
// the timeline, tool bar, panels and manipulation layer.
Item {
    id: screen
    objectName: "editorScreen"
    required property EditorController editor
    readonly property bool wide: editor.wide
    readonly property bool shortHeight: editor.short
    // In fullscreen only the stage shows.
    readonly property bool full: editor.fullscreen

    onWidthChanged: editor.setWindowSize(width, height)
    onHeightChanged: editor.setWindowSize(width, height)
    Component.onCompleted: editor.setWindowSize(width, height)

    WindowKeys {
        editor: screen.editor
    }

    FilePicker {
        id: picker
        onPicked: (files) => screen.editor.filesPicked(files)
    }

    Connections {
        target: screen.editor
        function onPickRequested(filters, folder) { picker.open(filters, folder) }
        function onFullscreenChanged() {
            const window = screen.Window.window
            if (window)
                window.visibility = screen.editor.fullscreen ? Window.FullScreen : Window.Windowed
        }
    }

    // Files dragged from the file manager land at the playhead on the main
    // lane; anything else dropped does nothing.
    DropArea {
        anchors.fill: parent
        keys: ["text/uri-list"]
        onDropped: (drop) => {
            if (!drop.hasUrls) return
            screen.editor.importFiles(drop.urls, screen.editor.playhead, "main")
            drop.accept(Qt.CopyAction)
        }
    }

    GridLayout {
        anchors.fill: parent
        columns: screen.wide ? 3 : 1
        rowSpacing: 0
        columnSpacing: 0

        EditorTopBar {
            visible: !screen.full
            editor: screen.editor
            Layout.columnSpan: screen.wide ? 3 : 1
            Layout.fillWidth: true
            Layout.preferredHeight: screen.shortHeight && !screen.wide ? 44 : 52
        }

        MediaBin {
            visible: screen.wide && !screen.full
            editor: screen.editor
            Layout.preferredWidth: 280
            Layout.fillHeight: true
        }

        Stage {
            id: stage
            editor: screen.editor
            wide: screen.wide
            shortHeight: screen.shortHeight
            Layout.columnSpan: screen.full && screen.wide ? 3 : 1
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: (screen.shortHeight ? 70 : 140) + transportHeight
        }

        // Inspector: the open tool panel (panels slot), or the information
        // view.
        Rectangle {
            visible: screen.wide && !screen.full
            color: Theme.surface
            Layout.preferredWidth: 300
            Layout.fillHeight: true
            InfoView {
                anchors.fill: parent
                visible: screen.editor.openPanel === ""
                editor: screen.editor
            }
            PanelHost {
                anchors.fill: parent
                visible: screen.editor.openPanel !== ""
                editor: screen.editor
                wide: true
            }
        }

        // Tool bar slot (wide: above the timeline).
        ToolBar {
            visible: screen.wide && !screen.full
            editor: screen.editor
            wide: true
            Layout.columnSpan: 3
            Layout.fillWidth: true
            Layout.preferredHeight: 56
        }

        // Timeline slot.
        InterimTimeline {
            visible: !screen.full
            editor: screen.editor
            Layout.columnSpan: screen.wide ? 3 : 1
            Layout.fillWidth: true
            Layout.preferredHeight: screen.wide ? 250 : screen.shortHeight ? 150 : 210
        }

        // Tool bar slot (narrow: at the very bottom).
        ToolBar {
            visible: !screen.wide && !screen.full
            editor: screen.editor
            wide: false
            Layout.fillWidth: true
            Layout.preferredHeight: screen.shortHeight ? 52 : 68
        }
    }

    // Panels slot (narrow: a bottom sheet over the lower part).
    PanelHost {
        visible: !screen.wide && screen.editor.openPanel !== ""
        editor: screen.editor
        wide: false
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: parent.height * 0.45
    }

    TextEntrySheet {
        open: screen.editor.textEntryOpen
        initialText: screen.editor.textEntryInitial
        onCloseRequested: screen.editor.closeTextEntry()
        onDone: (text) => screen.editor.finishTextEntry(text)
    }

    ExportSheet {
        dialog: screen.editor.exportDialog
    }
}
