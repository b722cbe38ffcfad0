import QtQuick
import Ruvo

// The dimmed line a panel shows instead of its body when it has no subject.
Text {
    property bool centred: true
    textFormat: Text.PlainText
    width: parent ? parent.width : implicitWidth
    topPadding: centred ? 16 : 0
    bottomPadding: centred ? 16 : 0
    leftPadding: 16
    rightPadding: 16
    horizontalAlignment: centred ? Text.AlignHCenter : Text.AlignLeft
    wrapMode: Text.WordWrap
    color: Theme.textMuted
    font: Theme.sm
}
