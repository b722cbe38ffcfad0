import QtQuick
import QtQuick.Templates as T
import Ruvo

Column {
    id: view
    property EditingController editing
    property ImportController imports
    property bool wide
    width: parent ? parent.width : 360
    spacing: 12

    RecordPanel { id: ctl; objectName: "panelModel"; editing: view.editing; imports: view.imports }
    readonly property bool recording: ctl.state === RecordPanel.Recording

    Row {
        x: 16
        spacing: 16
        T.Button {
            id: button
            width: 68
            height: 68
            focusPolicy: Qt.StrongFocus
            Accessible.name: view.recording ? "Detener" : "Grabar"
            onClicked: ctl.toggle()
            background: Rectangle {
                radius: 34
                color: view.recording ? Theme.danger : Theme.surface2
                FocusRing { control: button; controlRadius: 34 }
                SequentialAnimation on opacity {
                    running: view.recording && Theme.motionBase > 0
                    loops: Animation.Infinite
                    NumberAnimation { to: 0.7; duration: 600 }
                    NumberAnimation { to: 1; duration: 600 }
                    onRunningChanged: if (!running) parent.opacity = 1
                }
            }
            contentItem: Item {
                Icon {
                    anchors.centerIn: parent
                    name: view.recording ? "stop" : "record"
                    color: view.recording ? Theme.textOnAccent : Theme.danger
                    width: 28
                    height: 28
                }
            }
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            visible: view.recording
            textFormat: Text.PlainText
            text: ctl.elapsed
            color: Theme.text
            font.family: Theme.monoFace
            font.pixelSize: 22
        }
    }
    Text {
        x: 16
        width: parent.width - 32
        wrapMode: Text.WordWrap
        textFormat: Text.PlainText
        text: ctl.status
        color: ctl.state === RecordPanel.Error ? Theme.danger : Theme.textMuted
        font: Theme.sm
    }
}
