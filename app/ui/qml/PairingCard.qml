import QtQuick
import Lumaro

// The QR code with the pairing link, the addresses and the code.
Glass {
    id: card

    property var strings
    property string pairingKey
    property string pairingLink
    property var addressLines: []
    property real s: 1
    property real availableWidth: 10000

    radius: 32
    tintOpacity: 0.55
    horizontalInset: 28 * s
    verticalInset: 28 * s

    Grid {
        id: grid
        // Side by side when the width offered holds both blocks, else one under the other.
        readonly property bool sideBySide: qrBlock.width + 32 * card.s + texts.width + 2 * card.horizontalInset
                                           <= card.availableWidth
        columns: sideBySide ? 2 : 1
        columnSpacing: 32 * card.s
        rowSpacing: 24 * card.s
        horizontalItemAlignment: Grid.AlignHCenter
        verticalItemAlignment: Grid.AlignVCenter

        Rectangle {
            id: qrBlock
            objectName: "qrBlock"
            width: qr.width + 24
            height: qr.height + 24
            radius: 20
            color: "white"
            QrCode {
                id: qr
                objectName: "qrCode"
                x: 12
                y: 12
                width: 180 * card.s
                height: 180 * card.s
                text: card.pairingLink
            }
        }

        Column {
            id: texts
            objectName: "pairingTexts"
            width: Math.min(implicitWidth, 380 * card.s)
            spacing: 0

            Text {
                objectName: "waitingText"
                text: card.strings.waitingForPos
                width: Math.min(implicitWidth, 380 * card.s)
                wrapMode: Text.Wrap
                color: Theme.onSurface
                font.pixelSize: 20 * card.s
                font.weight: Font.DemiBold
            }
            Item { width: 1; height: 16 * card.s }
            Text {
                text: card.strings.address
                color: Theme.onSurfaceVariant
                font.pixelSize: 16 * card.s
            }
            Repeater {
                model: card.addressLines
                Text {
                    objectName: "addressLine" + index
                    required property string modelData
                    required property int index
                    text: modelData
                    color: Theme.onSurface
                    font.pixelSize: 28 * card.s
                    font.weight: Font.Bold
                }
            }
            Item { width: 1; height: 12 * card.s }
            Text {
                text: card.strings.code
                color: Theme.onSurfaceVariant
                font.pixelSize: 16 * card.s
            }
            Text {
                objectName: "pairingCode"
                text: card.pairingKey
                color: Theme.onSurface
                font.pixelSize: 28 * card.s
                font.weight: Font.Bold
                font.letterSpacing: 4
            }
            Item { width: 1; height: 16 * card.s }
            Text {
                objectName: "pairingHint"
                text: card.strings.pairingHint
                width: Math.min(implicitWidth, 380 * card.s)
                wrapMode: Text.Wrap
                color: Theme.onSurfaceVariant
                font.pixelSize: 14 * card.s
            }
        }
    }
}
