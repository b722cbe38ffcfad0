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
    required property TransportController transport
    required property ImportController imports
    required property SheetsController sheets
    required property ArrangementController arrangement
    required property EditingController editing
    required property LeavingController leaving
    readonly property bool wide: arrangement.wide
    // In fullscreen only the stage shows.
    readonly property bool full: arrangement.fullscreen

    onWidthChanged: arrangement.setWindowSize(width, height)
    onHeightChanged: arrangement.setWindowSize(width, height)
    Component.onCompleted: arrangement.setWindowSize(width, height)

    WindowKeys {
        editing: screen.editing
    }

    Connections {
        target: screen.Window.window
        function onVisibilityChanged(visibility) {
            screen.arrangement.setWindowFullscreen(visibility === Window.FullScreen)
        }
    }

    FilePicker {
        id: picker
        onPicked: (files) => screen.imports.filesPicked(files)
    }

    Connections {
        target: screen.imports
        function onPickRequested(filters, folder) { picker.open(filters, folder) }
    }

    Connections {
        target: screen.arrangement
        function onFullscreenChanged() {
            const window = screen.Window.window
            if (window)
                window.visibility = screen.arrangement.fullscreen ? Window.FullScreen : Window.Windowed
        }
    }

    // Files dragged from the file manager land at the playhead on the main
    // lane; anything else dropped does nothing.
    DropArea {
        anchors.fill: parent
        keys: ["text/uri-list"]
        onDropped: (drop) => {
            if (!drop.hasUrls) return
            screen.imports.importFiles(drop.urls, screen.transport.playhead, "main")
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
            editing: screen.editing
            sheets: screen.sheets
            leaving: screen.leaving
            Layout.columnSpan: screen.wide ? 3 : 1
            Layout.fillWidth: true
            Layout.preferredHeight: screen.arrangement.topBarHeight
        }

        MediaBin {
            visible: screen.wide && !screen.full
            editing: screen.editing
            imports: screen.imports
            Layout.preferredWidth: 280
            Layout.fillHeight: true
        }

        Stage {
            id: stage
            transport: screen.transport
            editing: screen.editing
            imports: screen.imports
            arrangement: screen.arrangement
            wide: screen.wide
            Layout.columnSpan: screen.full && screen.wide ? 3 : 1
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: screen.arrangement.stageMinimumHeight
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
                visible: screen.editing.openPanel === ""
                editing: screen.editing
            }
            PanelHost {
                anchors.fill: parent
                visible: screen.editing.openPanel !== ""
                editing: screen.editing
                imports: screen.imports
                wide: true
            }
        }

        // Tool bar slot (wide: above the timeline).
        ToolBar {
            visible: screen.wide && !screen.full
            editing: screen.editing
            imports: screen.imports
            sheets: screen.sheets
            wide: true
            Layout.columnSpan: 3
            Layout.fillWidth: true
            Layout.preferredHeight: screen.arrangement.toolBarHeight
        }

        // Timeline slot.
        TimelineView {
            visible: !screen.full
            editing: screen.editing
            imports: screen.imports
            sheets: screen.sheets
            Layout.columnSpan: screen.wide ? 3 : 1
            Layout.fillWidth: true
            Layout.preferredHeight: screen.arrangement.timelineHeight
        }

        // Tool bar slot (narrow: at the very bottom).
        ToolBar {
            visible: !screen.wide && !screen.full
            editing: screen.editing
            imports: screen.imports
            sheets: screen.sheets
            wide: false
            Layout.fillWidth: true
            Layout.preferredHeight: screen.arrangement.toolBarHeight
        }
    }

    // Panels slot (narrow: a bottom sheet over the lower part).
    PanelHost {
        visible: !screen.wide && screen.editing.openPanel !== ""
        editing: screen.editing
        imports: screen.imports
        wide: false
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: parent.height * 0.45
    }

    TextEntrySheet {
        open: screen.sheets.textEntryOpen
        initialText: screen.sheets.textEntryInitial
        onCloseRequested: screen.sheets.closeTextEntry()
        onDone: (text) => screen.sheets.finishTextEntry(text)
    }

    ExportSheet {
        dialog: screen.sheets.exportDialog
    }
}
