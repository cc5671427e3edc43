import QtQuick
import QtQuick.Controls.Material
import Lumaro

// A chip that tells the guest the till has gone silent.
Rectangle {
    id: badge
    property alias text: label.text

    implicitWidth: row.implicitWidth + 24
    implicitHeight: 36
    radius: 8
    color: Theme.surfaceContainerHigh
    border.color: Theme.outlineVariant
    border.width: 1

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 8

        // A chain link broken in two.
        Canvas {
            width: 18
            height: 18
            anchors.verticalCenter: parent.verticalCenter
            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                ctx.strokeStyle = Theme.error
                ctx.lineWidth = 2
                ctx.lineCap = "round"
                ctx.beginPath()
                ctx.moveTo(7.5, 4.5); ctx.lineTo(5.5, 2.5); ctx.arc(4, 4, 2.2, -Math.PI / 4, Math.PI * 1.25, true)
                ctx.moveTo(2.5, 5.5); ctx.lineTo(4.5, 7.5)
                ctx.stroke()
                ctx.beginPath()
                ctx.moveTo(10.5, 13.5); ctx.lineTo(12.5, 15.5); ctx.arc(14, 14, 2.2, Math.PI * 0.75, -Math.PI * 0.25, true)
                ctx.moveTo(15.5, 12.5); ctx.lineTo(13.5, 10.5)
                ctx.stroke()
                ctx.beginPath()
                ctx.moveTo(9, 2); ctx.lineTo(9, 5)
                ctx.moveTo(2, 9); ctx.lineTo(5, 9)
                ctx.moveTo(16, 9); ctx.lineTo(13, 9)
                ctx.moveTo(9, 16); ctx.lineTo(9, 13)
                ctx.stroke()
            }
        }
        Text {
            id: label
            objectName: "noConnectionText"
            anchors.verticalCenter: parent.verticalCenter
            color: Theme.onSurface
            font.pixelSize: 14
            font.weight: Font.Medium
        }
    }
}
