import QtQuick
import Ruvo

// Exactly one screen at a time, and the toast layer above it and its sheets.
Rectangle {
    id: root
    objectName: "appRoot"
    required property AppState app
    color: Theme.bg

    Loader {
        id: screen
        objectName: "screen"
        anchors.fill: parent
        sourceComponent: root.app.screen === AppState.Editor ? editorScreen : homeScreen
    }

    Component {
        id: homeScreen
        HomeScreen {
            home: root.app.home
        }
    }

    Component {
        id: editorScreen
        EditorScreen {
            transport: root.app.editor.transport
            imports: root.app.editor.imports
            sheets: root.app.editor.sheets
            arrangement: root.app.editor.arrangement
            editing: root.app.editor.editing
            leaving: root.app.editor.leaving
        }
    }

    // Its bottom edge clears the narrow tool bar (68 px) by 24 px.
    ToastView {
        toast: root.app.toast
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: Theme.toolBarHeight + 24
    }
}
