import QtQuick
import QtQuick.Templates as T
import Ruvo

// The start screen: a new project in the vertical format or a quick format,
// and the saved projects as cards to open or delete.
Item {
    id: screen
    objectName: "homeScreen"
    required property HomeController home

    Item {
        id: column
        width: Math.min(parent.width, Theme.contentMaxWidth)
        height: parent.height
        anchors.horizontalCenter: parent.horizontalCenter

        HomeTopBar {
            id: topBar
            width: parent.width
            z: 1
        }

        Flickable {
            id: scroller
            objectName: "homeScroll"
            anchors.top: topBar.bottom
            anchors.bottom: parent.bottom
            width: parent.width
            contentHeight: content.height + 48
            boundsBehavior: Flickable.StopAtBounds
            // Unclipped, so that the hero's glow is not cut off at the
            // column's sides; the top bar covers what scrolls under it.

            Column {
                id: content
                x: 16
                y: 8
                width: scroller.width - 32
                spacing: 16

                HeroButton {
                    width: parent.width
                    busy: screen.home.busy
                    title: screen.home.heroTitle
                    onClicked: screen.home.createProject(screen.home.defaultAspect)
                }

                Row {
                    id: formats
                    width: parent.width
                    spacing: 12
                    Accessible.role: Accessible.Grouping
                    Accessible.name: "Empezar con un formato"
                    Repeater {
                        model: screen.home.quickFormats
                        QuickFormatButton {
                            required property var modelData
                            width: (formats.width - 2 * formats.spacing) / 3
                            iconName: modelData.icon
                            label: modelData.label
                            hint: modelData.hint
                            enabled: !screen.home.busy
                            onClicked: screen.home.createProject(modelData.aspect)
                        }
                    }
                }

                Row {
                    spacing: 8
                    topPadding: 8
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        textFormat: Text.PlainText
                        text: "Proyectos"
                        font: Theme.lg
                        color: Theme.text
                    }
                    Rectangle {
                        objectName: "projectCount"
                        anchors.verticalCenter: parent.verticalCenter
                        visible: screen.home.countBadge !== ""
                        width: Math.max(height, count.implicitWidth + 16)
                        height: 22
                        radius: height / 2
                        color: Theme.surface2
                        Text {
                            id: count
                            anchors.centerIn: parent
                            textFormat: Text.PlainText
                            text: screen.home.countBadge
                            font: Theme.xs
                            color: Theme.textMuted
                        }
                    }
                }

                Column {
                    objectName: "emptyState"
                    visible: screen.home.showEmptyState
                    width: parent.width
                    topPadding: 32
                    bottomPadding: 32
                    spacing: 8
                    Icon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        name: "film"
                        color: Theme.textMuted
                        width: 40
                        height: 40
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        textFormat: Text.PlainText
                        text: "Aún no tienes proyectos."
                        font: Theme.base
                        color: Theme.text
                    }
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                        text: "Toca \"Nuevo proyecto\" y elige tus clips. Nada sale de tu dispositivo."
                        font: Theme.sm
                        color: Theme.textMuted
                    }
                }

                Grid {
                    id: grid
                    objectName: "projectGrid"
                    readonly property real cellWidth: (width - (columns - 1) * columnSpacing) / columns
                    width: parent.width
                    columns: screen.home.columnsFor(width)
                    columnSpacing: screen.home.cardSpacing
                    rowSpacing: 16
                    Repeater {
                        model: screen.home.projects
                        ProjectCard {
                            required property var modelData
                            // Whole pixels, so the picture's edges meet the card's.
                            width: Math.floor(grid.cellWidth)
                            name: modelData.name
                            thumb: modelData.thumb
                            hasThumb: modelData.hasThumb
                            openName: modelData.openName
                            deleteName: modelData.deleteName
                            aspect: modelData.aspect
                            duration: modelData.duration
                            updated: modelData.updated
                            confirming: screen.home.confirming === modelData.id
                            menuShown: screen.home.menuFor === modelData.id
                            onOpen: screen.home.openProject(modelData.id)
                            onAskDelete: screen.home.askDelete(modelData.id)
                            onCancelDelete: screen.home.cancelDelete()
                            onAskMenu: screen.home.openMenu(modelData.id)
                            onDismissMenu: screen.home.closeMenu()
                            onShowVersions: screen.home.showVersions(modelData.id)
                            onConfirmDelete: screen.home.deleteProject(modelData.id)
                        }
                    }
                }
            }
        }
    }

    VersionsSheet {
        versions: screen.home.versions
    }
}
