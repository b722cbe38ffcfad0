import QtQuick
import QtQuick.Window
import Ruvo

// The one window. Its background shows until the display font has settled;
// only then is the root view mounted.
Window {
    id: window
    objectName: "main"
    required property AppState app

    title: "Ruvo"
    width: 1280
    height: 820
    minimumWidth: 380
    minimumHeight: 640
    color: Theme.bg
    visible: true

    CopyOnlyDrops {}

    Loader {
        objectName: "rootLoader"
        anchors.fill: parent
        active: window.app.displayFont.settled
        sourceComponent: AppRoot {
            app: window.app
        }
    }
}
