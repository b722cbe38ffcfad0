import QtQuick
import QtQuick.Controls.Basic as Q
import QtQuick.Layouts
import Ruvo

// The export sheet over its dialog model: the choices, the run with its
// progress, where the file went, or why it failed. Every request goes to
// the model, which also decides when the sheet may close.
Sheet {
    id: exportSheet
    property ExportDialog dialog
    readonly property string phase: dialog ? dialog.phase : ""

    open: dialog !== null
    title: dialog ? dialog.title : ""
    onCloseRequested: dialog.requestClose()

    component ChoiceGroup: Column {
        id: group
        property string label
        property var choices: []
        property int chosen
        signal chose(int value)

        width: parent.width
        spacing: 8
        Text {
            textFormat: Text.PlainText
            text: group.label
            font: Theme.label
            color: Theme.textMuted
            Accessible.ignored: true
        }
        Flow {
            width: parent.width
            spacing: 8
            Accessible.role: Accessible.Grouping
            Accessible.name: group.label
            Repeater {
                model: group.choices
                Chip {
                    required property var modelData
                    text: modelData.label
                    checked: modelData.value === group.chosen
                    Accessible.checkable: true
                    Accessible.checked: checked
                    onClicked: group.chose(modelData.value)
                }
            }
        }
    }

    component Paragraph: Text {
        textFormat: Text.PlainText
        width: parent.width
        font: Theme.sm
        lineHeight: Theme.lineHeight.sm
        lineHeightMode: Text.FixedHeight
        color: Theme.text
        wrapMode: Text.Wrap
        Accessible.name: text
    }

    component Actions: RowLayout {
        width: parent.width
        spacing: 12
    }

    // The one selectable text of the interface: where the video went.
    component PathBox: Rectangle {
        property alias text: where.text
        width: parent.width
        height: where.implicitHeight + 20
        radius: Theme.radiusSm
        color: Theme.bg
        TextEdit {
            id: where
            objectName: "exportWhere"
            x: 12
            y: 10
            width: parent.width - 24
            readOnly: true
            selectByMouse: true
            selectByKeyboard: true
            wrapMode: TextEdit.WrapAnywhere
            font.family: Theme.monoFace
            font.pixelSize: 12
            color: Theme.textMuted
            selectionColor: Theme.accent
            Accessible.name: text
        }
    }

    component ActionButton: Button {
        Layout.fillWidth: true
        Layout.preferredWidth: 1
    }

    Column {
        width: parent.width

        Column {
            objectName: "exportPick"
            visible: exportSheet.phase === "pick"
            width: parent.width
            spacing: 16
            // Each label has 16 px above it: the title's spacing, then the
            // column's.
            ChoiceGroup {
                label: exportSheet.dialog ? exportSheet.dialog.resolutionLabel : ""
                choices: exportSheet.dialog ? exportSheet.dialog.resolutionChoices : []
                chosen: exportSheet.dialog ? exportSheet.dialog.resolution : 0
                onChose: (value) => exportSheet.dialog.chooseResolution(value)
            }
            ChoiceGroup {
                label: exportSheet.dialog ? exportSheet.dialog.frameRateLabel : ""
                choices: exportSheet.dialog ? exportSheet.dialog.frameRateChoices : []
                chosen: exportSheet.dialog ? exportSheet.dialog.frameRate : 0
                onChose: (value) => exportSheet.dialog.chooseFrameRate(value)
            }
            // A switch: pressed while the mix is brought to the networks'
            // loudness.
            Chip {
                objectName: "exportEvenLoudness"
                text: exportSheet.dialog ? exportSheet.dialog.evenLoudnessLabel : ""
                iconName: checked ? "check" : ""
                checked: exportSheet.dialog ? exportSheet.dialog.evenLoudness : false
                Accessible.role: Accessible.CheckBox
                Accessible.checkable: true
                Accessible.checked: checked
                onClicked: exportSheet.dialog.setEvenLoudness(!checked)
            }
            Paragraph {
                text: "Sin marca de agua. Se guarda solo en este dispositivo."
                color: Theme.textMuted
            }
            Actions {
                ActionButton {
                    text: "Cancelar"
                    variant: "secondary"
                    onClicked: exportSheet.dialog.requestClose()
                }
                ActionButton {
                    objectName: "exportStart"
                    text: "Guardar video"
                    variant: "primary"
                    iconName: "down"
                    onClicked: exportSheet.dialog.start()
                }
            }
        }

        Column {
            objectName: "exportRun"
            visible: exportSheet.phase === "run"
            width: parent.width
            spacing: 16
            Paragraph {
                text: "Pegando todo… no cierres Ruvo."
            }
            Column {
                width: parent.width
                spacing: 8
                Q.ProgressBar {
                    objectName: "exportProgress"
                    width: parent.width
                    height: 8
                    from: 0
                    to: 100
                    value: exportSheet.dialog ? exportSheet.dialog.percent : 0
                    background: Rectangle {
                        radius: height / 2
                        color: Theme.surface3
                    }
                    contentItem: Item {
                        GradientFill {
                            objectName: "exportProgressFill"
                            height: parent.height
                            width: parent.width * (exportSheet.dialog ? exportSheet.dialog.progress : 0)
                            radius: height / 2
                        }
                    }
                }
                Text {
                    objectName: "exportPercent"
                    textFormat: Text.PlainText
                    text: exportSheet.dialog ? exportSheet.dialog.percentText : ""
                    font: Theme.xs
                    color: Theme.textMuted
                }
            }
            Actions {
                ActionButton {
                    text: "Cancelar"
                    variant: "secondary"
                    onClicked: exportSheet.dialog.cancel()
                }
            }
        }

        Column {
            objectName: "exportDone"
            visible: exportSheet.phase === "done"
            width: parent.width
            spacing: 16
            Column {
                width: parent.width
                spacing: 8
                Paragraph {
                    text: "Listo. Tu video quedó guardado."
                    color: Theme.success
                    Accessible.role: Accessible.StatusBar
                }
                Paragraph {
                    objectName: "exportNotice"
                    visible: text !== ""
                    text: exportSheet.dialog ? exportSheet.dialog.notice : ""
                    color: Theme.danger
                    Accessible.role: Accessible.AlertMessage
                }
                PathBox {
                    text: exportSheet.dialog ? exportSheet.dialog.where : ""
                }
            }
            Actions {
                ActionButton {
                    visible: exportSheet.dialog ? exportSheet.dialog.canShowFile : false
                    text: "Mostrar en la carpeta"
                    variant: "secondary"
                    onClicked: exportSheet.dialog.showFile()
                }
                ActionButton {
                    text: "Seguir editando"
                    variant: "primary"
                    onClicked: exportSheet.dialog.requestClose()
                }
            }
        }

        Column {
            objectName: "exportError"
            visible: exportSheet.phase === "error"
            width: parent.width
            spacing: 16
            Paragraph {
                text: exportSheet.dialog ? exportSheet.dialog.errorText : ""
                color: Theme.danger
                Accessible.role: Accessible.AlertMessage
            }
            Actions {
                ActionButton {
                    text: "Cerrar"
                    variant: "secondary"
                    onClicked: exportSheet.dialog.requestClose()
                }
                ActionButton {
                    text: "Reintentar"
                    variant: "primary"
                    onClicked: exportSheet.dialog.retry()
                }
            }
        }
    }
}
