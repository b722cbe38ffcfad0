import QtQuick
import Ruvo

Column {
    id: view
    property EditingController editing
    property bool wide
    width: parent ? parent.width : 360
    spacing: 16

    VolumePanel { id: ctl; objectName: "panelModel"; editing: view.editing }

    PanelMessage { visible: !ctl.hasSubject; centred: false; text: "Elige un clip con sonido." }
    Column {
        visible: ctl.hasSubject
        x: 16
        width: parent.width - 32
        spacing: 16
        ValueSlider {
            width: parent.width
            panel: ctl
            name: "Volumen"
            from: 0; to: 200; stepSize: 1
            value: ctl.volume
            format: (p) => ctl.formatVolume(p)
            marks: [0, 100, 200]
            onMoved: (p) => ctl.setVolume(p)
        }
        ValueSlider {
            width: parent.width
            panel: ctl
            name: "Fundido de entrada"
            from: 0; to: ctl.fadeLimit; stepSize: 0.1
            value: ctl.fadeIn
            format: (s) => ctl.formatFadeIn(s)
            onMoved: (s) => ctl.setFadeIn(s)
        }
        ValueSlider {
            width: parent.width
            panel: ctl
            name: "Fundido de salida"
            from: 0; to: ctl.fadeLimit; stepSize: 0.1
            value: ctl.fadeOut
            format: (s) => ctl.formatFadeOut(s)
            onMoved: (s) => ctl.setFadeOut(s)
        }
    }
}
