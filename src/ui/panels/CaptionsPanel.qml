import QtQuick
import QtQuick.Controls as Controls
import QtQuick.Templates as T
import Ruvo

// Automatic captions: while a job runs, its phase, progress and cancel;
// otherwise the language, style and position, generating, and the existing
// subtitles restyled, repositioned, saved or deleted.
Column {
    id: view
    property EditingController editing
    property bool wide
    width: parent ? parent.width : 360
    spacing: 14

    CaptionsPanelController { id: ctl; editing: view.editing }
    readonly property var job: ctl.job
    readonly property var model: ctl.model
    readonly property bool running: job !== null && job.status === "running"

    // The running job.
    Column {
        visible: view.running
        x: 16
        width: parent.width - 32
        spacing: 10
        Item {
            width: parent.width
            height: Math.max(phase.implicitHeight, percent.implicitHeight)
            Text {
                id: phase
                width: parent.width - percent.width - 8
                elide: Text.ElideRight
                textFormat: Text.PlainText
                text: view.job ? view.job.phaseText : ""
                color: Theme.text
                font.family: Theme.face
                font.weight: Font.Bold
                font.pixelSize: 14
            }
            Text {
                id: percent
                anchors.right: parent.right
                textFormat: Text.PlainText
                text: ctl.percent
                color: Theme.textMuted
                font: Theme.timecode
            }
        }
        Rectangle {
            width: parent.width
            height: 6
            radius: 3
            color: Theme.surface3
            Accessible.ignored: true
            Rectangle {
                width: parent.width * ctl.fill
                height: parent.height
                radius: 3
                color: Theme.accent
            }
        }
        Text {
            visible: text !== ""
            width: parent.width
            textFormat: Text.PlainText
            text: view.job ? view.job.detail : ""
            color: Theme.textMuted
            font: Theme.xs
        }
        Text {
            width: parent.width
            wrapMode: Text.WordWrap
            textFormat: Text.PlainText
            text: "Puedes cerrar este panel y seguir editando; te avisamos al terminar."
            color: Theme.textMuted
            font: Theme.sm
        }
        Button {
            variant: "secondary"
            text: "Cancelar"
            onClicked: view.job.cancelCaptions()
        }
    }

    // Choosing and generating.
    Column {
        visible: !view.running && view.model !== null
        x: 16
        width: parent.width - 32
        spacing: 14

        PanelMessage {
            visible: view.model !== null && !view.model.canGenerate
            x: -16
            width: parent.width + 32
            text: "Agrega un video con voz para generar subtítulos."
        }
        Text {
            visible: text !== ""
            width: parent.width
            wrapMode: Text.WordWrap
            textFormat: Text.PlainText
            text: ctl.unavailable
            color: Theme.danger
            font: Theme.sm
        }

        Text { textFormat: Text.PlainText; text: "Idioma del video"; color: Theme.textMuted; font: Theme.label }
        Flickable {
            width: parent.width
            height: languages.implicitHeight
            contentWidth: languages.implicitWidth
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            Row {
                id: languages
                spacing: 8
                Repeater {
                    model: view.model ? view.model.languages : []
                    Chip {
                        required property var modelData
                        text: modelData.label
                        // Detection is the chip without an id.
                        checked: view.model.language === modelData.id
                        onClicked: view.model.chooseLanguage(modelData.id)
                    }
                }
            }
        }

        Text { textFormat: Text.PlainText; text: "Estilo"; color: Theme.textMuted; font: Theme.label }
        Flow {
            width: parent.width
            spacing: 10
            Repeater {
                model: ctl.tiles
                T.Button {
                    id: tile
                    required property var modelData
                    text: modelData.label
                    checked: view.model !== null && view.model.style === modelData.id
                    focusPolicy: Qt.StrongFocus
                    Accessible.name: text
                    Accessible.checkable: true
                    Accessible.checked: checked
                    implicitWidth: 92
                    implicitHeight: 56 + 6 + 16
                    onClicked: view.model.chooseStyle(modelData.id)
                    contentItem: Column {
                        spacing: 6
                        Rectangle {
                            width: 92
                            height: 56
                            radius: Theme.radiusSm
                            clip: true
                            border.width: tile.checked ? 2 : 0
                            border.color: Theme.text
                            gradient: Gradient {
                                GradientStop { position: 0; color: "#1b2a5c" }
                                GradientStop { position: 1; color: "#0b1230" }
                            }
                            Row {
                                anchors.centerIn: parent
                                Repeater {
                                    // The word "tú" draws in the tile's own way.
                                    model: [{ text: "Hola ", word: false }, { text: "tú", word: true }]
                                    Item {
                                        required property var modelData
                                        readonly property var look: tile.modelData
                                        anchors.verticalCenter: parent.verticalCenter
                                        width: face.implicitWidth + (boxed ? 8 : 0)
                                        height: face.implicitHeight + (boxed ? 4 : 0)
                                        readonly property bool boxed: modelData.word && look.box !== ""
                                        Rectangle {
                                            visible: parent.boxed
                                            anchors.fill: parent
                                            radius: 5
                                            color: parent.boxed ? parent.look.box : "transparent"
                                        }
                                        Repeater {
                                            // The neon glow: the text again, wide and faint.
                                            model: parent.look.glow !== "" ? [12, 6] : []
                                            Text {
                                                required property int modelData
                                                anchors.centerIn: parent
                                                textFormat: Text.PlainText
                                                text: face.text
                                                font: face.font
                                                color: parent.look.glow
                                                style: Text.Outline
                                                styleColor: parent.look.glow
                                                opacity: modelData === 12 ? 0.25 : 0.45
                                                scale: 1 + modelData / 100
                                            }
                                        }
                                        Text {
                                            id: face
                                            anchors.centerIn: parent
                                            textFormat: Text.PlainText
                                            text: parent.modelData.text
                                            color: parent.modelData.word ? parent.look.word : parent.look.fill
                                            font.family: Theme.face
                                            font.weight: Font.Black
                                            font.bold: parent.modelData.word
                                            font.pixelSize: parent.modelData.word ? parent.look.wordSize
                                                                                  : parent.look.size
                                            style: parent.look.outline ? Text.Outline : Text.Normal
                                            styleColor: "#000000"
                                        }
                                    }
                                }
                            }
                            FocusRing { control: tile; controlRadius: Theme.radiusSm }
                        }
                        Text {
                            width: 92
                            horizontalAlignment: Text.AlignHCenter
                            elide: Text.ElideRight
                            textFormat: Text.PlainText
                            text: tile.text
                            color: tile.checked ? Theme.text : Theme.textMuted
                            font.family: Theme.face
                            font.weight: Font.DemiBold
                            font.pixelSize: 11
                        }
                    }
                }
            }
        }

        Flow {
            width: parent.width
            spacing: 12
            Row {
                spacing: 8
                Accessible.role: Accessible.Grouping
                Accessible.name: "Posición"
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    textFormat: Text.PlainText
                    text: "Posición"
                    color: Theme.textMuted
                    font: Theme.label
                }
                Repeater {
                    model: view.model ? view.model.positions : []
                    Chip {
                        required property var modelData
                        required property int index
                        iconName: modelData.icon
                        Accessible.name: modelData.label
                        Controls.ToolTip.text: modelData.label
                        Controls.ToolTip.visible: hovered
                        Controls.ToolTip.delay: 500
                        checked: view.model.pressedPosition === index
                        onClicked: view.model.choosePosition(modelData.y)
                    }
                }
            }
            Button {
                variant: "primary"
                iconName: "captions"
                text: view.model ? view.model.generateLabel : ""
                enabled: ctl.canGenerate
                onClicked: ctl.generate()
            }
        }

        Text {
            objectName: "captionsError"
            visible: view.job !== null && view.job.status === "error"
            width: parent.width
            wrapMode: Text.WordWrap
            textFormat: Text.PlainText
            text: view.job ? view.job.message : ""
            color: Theme.danger
            font: Theme.sm
        }
        Button {
            visible: view.job !== null && view.job.status === "error" && view.job.damagedModel
            variant: "secondary"
            iconName: "down"
            text: "Descargar de nuevo"
            onClicked: ctl.downloadModelAgain()
        }

        Flow {
            visible: view.model !== null && view.model.hasSubtitles
            width: parent.width
            spacing: 8
            Text {
                width: parent.width
                wrapMode: Text.WordWrap
                textFormat: Text.PlainText
                text: view.model ? view.model.countText : ""
                color: Theme.textMuted
                font: Theme.sm
            }
            Button {
                variant: "secondary"
                size: "small"
                iconName: "down"
                text: "Guardar subtítulos"
                onClicked: ctl.saveSubtitles()
            }
            Button {
                variant: "danger"
                size: "small"
                iconName: "trash"
                text: " Borrar"
                Accessible.name: "Borrar"
                onClicked: view.model.deleteSubtitles()
            }
        }

        Flow {
            id: pauses
            // The shortest pause taken out, in seconds.
            property real threshold: 0.6
            visible: view.model !== null && view.model.hasSubtitles
            width: parent.width
            spacing: 8
            Repeater {
                model: [{ s: 0.3, label: "0,3 s" }, { s: 0.6, label: "0,6 s" }, { s: 1.0, label: "1 s" }]
                Chip {
                    required property var modelData
                    text: modelData.label
                    checked: pauses.threshold === modelData.s
                    onClicked: pauses.threshold = modelData.s
                }
            }
            Button {
                variant: "secondary"
                size: "small"
                text: "Quitar silencios"
                onClicked: ctl.removePauses(pauses.threshold)
            }
        }

        Text {
            width: parent.width
            wrapMode: Text.WordWrap
            textFormat: Text.PlainText
            text: "Se hace en tu equipo: tu video no se sube a ningún lado. La primera vez se descarga el modelo de voz (unos 200 MB)."
            color: Theme.textMuted
            font: Theme.sm
        }
    }
}
