import QtQuick
import Ruvo

// Exactly one screen at a time, and the toast layer above it.
Item {
    id: root
    objectName: "appRoot"
    required property AppState app

    Loader {
        id: screen
        objectName: "screen"
        anchors.fill: parent
        sourceComponent: root.app.screen === "editor" ? editorScreen : homeScreen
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
            editor: root.app.editor
        }
    }

    ToastView {
        toast: root.app.toast
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
    }
}
