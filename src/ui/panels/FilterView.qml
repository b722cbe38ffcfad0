import QtQuick
import Ruvo

Column {
    id: view
    property EditingController editing
    property bool wide
    width: parent ? parent.width : 360
    spacing: 12

    FilterPanel { id: ctl; objectName: "panelModel"; editing: view.editing }

    PanelMessage { visible: !ctl.hasSubject; text: "Toca un clip de video o foto para ponerle filtro." }
    TileRow {
        visible: ctl.hasSubject
        name: "Filtros"
        LookTile {
            text: "Ninguno"
            iconName: "x"
            checked: ctl.current === ""
            onClicked: ctl.choose("")
        }
        Repeater {
            model: ctl.filters
            LookTile {
                required property var model
                text: model.label
                checked: ctl.current === model.id
                onClicked: ctl.choose(model.id)
                FilterTile {
                    objectName: "filterTile_" + model.id
                    anchors.fill: parent
                    assetId: ctl.assetId
                    thumb: ctl.thumb
                    filterId: model.id
                }
            }
        }
    }
    ValueSlider {
        visible: ctl.hasSubject && ctl.current !== ""
        x: 16
        width: parent.width - 32
        panel: ctl
        name: "Intensidad"
        from: 0; to: 100; stepSize: 1
        value: ctl.intensity
        format: (p) => ctl.formatIntensity(p)
        onMoved: (p) => ctl.setIntensity(p)
    }
    Button {
        visible: ctl.hasSubject
        x: 16
        size: "small"
        text: "Aplicar a todos los clips"
        iconName: "check"
        onClicked: ctl.applyToAll()
    }
}
