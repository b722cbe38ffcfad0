import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ruvo

// The start screen in its plain form: the saved projects and a button that
// makes a new one.
Item {
    id: screen
    objectName: "homeScreen"
    required property HomeController home

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 16

        Button {
            text: screen.home.busy ? "Preparando…" : "Nuevo proyecto"
            Accessible.name: "Nuevo proyecto"
            enabled: !screen.home.busy
            onClicked: screen.home.createProject("9:16")
        }

        Text {
            text: "Proyectos"
            color: "#F2F4FA"
            font.pixelSize: 20
            font.weight: Font.Black
        }

        Text {
            visible: screen.home.projects.length === 0
            text: "Aún no tienes proyectos."
            color: "#9AA3B8"
        }

        ListView {
            objectName: "projectList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 8
            clip: true
            model: screen.home.projects
            delegate: Button {
                required property var modelData
                text: modelData.name
                Accessible.name: modelData.name
                onClicked: screen.home.openProject(modelData.id)
            }
        }
    }
}
