import QtQuick
import Ruvo

// A horizontally scrolling row of tiles, named as a list box.
Flickable {
    id: row
    property string name
    default property alias tiles: inner.data
    width: parent ? parent.width : 0
    height: inner.height
    contentWidth: inner.width
    flickableDirection: Flickable.HorizontalFlick
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    Accessible.role: Accessible.List
    Accessible.name: name
    Row {
        id: inner
        spacing: 8
        leftPadding: 16
        rightPadding: 16
    }
}
