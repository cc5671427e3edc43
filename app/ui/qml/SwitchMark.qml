import QtQuick
import QtQuick.Controls
import Lumaro

// A switch's track and thumb, drawn plainly so that they show with any renderer.
Rectangle {
    id: mark
    // The switch this mark belongs to: the control it is the indicator of.
    readonly property Item control: parent

    implicitWidth: 52
    implicitHeight: 32
    readonly property bool on: control ? control.checked : false
    x: control ? control.width - width - control.rightPadding : 0
    y: control ? (control.height - height) / 2 : 0
    radius: 16
    color: on ? Theme.primary : Theme.surfaceContainerHigh
    border.width: on ? 0 : 2
    border.color: Theme.outline

    Rectangle {
        readonly property real size: mark.on ? 24 : 16
        width: size
        height: size
        radius: size / 2
        anchors.verticalCenter: parent.verticalCenter
        x: mark.on ? mark.width - width - 4 : 8
        color: mark.on ? Theme.onPrimary : Theme.outline
        Behavior on x { NumberAnimation { duration: 120 } }
    }
}
