import QtQuick
import Lumaro

// The welcome screen: logo and title, and the pairing card until a till pairs.
Item {
    id: view

    property var strings
    property string title
    property color accent
    property url logo
    property bool showPairing
    property bool portBusy
    property string pairingKey
    property string pairingLink
    property var addressLines: []

    readonly property real s: Style.screenScale(width, height)

    Behavior on opacity { NumberAnimation { duration: 250 } }

    GlassBackground {
        anchors.fill: parent
        color: view.accent

        ShrinkToFit {
            anchors.fill: parent
            anchors.margins: 32 * view.s
            alignment: Qt.AlignCenter

            Column {
                id: column
                readonly property real available: view.width - 64 * view.s
                width: Math.min(Math.max(title.implicitWidth, card.visible ? card.implicitWidth : 0,
                                         portBusyText.visible ? portBusyText.implicitWidth : 0), available)
                spacing: 0

                LogoBadge {
                    objectName: "idleLogo"
                    visible: view.logo.toString() !== ""
                    source: view.logo
                    size: 120 * view.s
                    anchors.horizontalCenter: parent.horizontalCenter
                }
                Item { width: 1; height: 32 * view.s; visible: view.logo.toString() !== "" }

                Text {
                    id: title
                    objectName: "idleTitle"
                    width: column.width
                    text: view.title
                    color: view.accent
                    font.pixelSize: 56 * view.s
                    font.weight: Font.Bold
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                }

                Item { width: 1; height: 32 * view.s; visible: view.portBusy }
                Text {
                    id: portBusyText
                    objectName: "portBusy"
                    width: Math.min(implicitWidth, column.width)
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    visible: view.portBusy
                    text: view.strings.portBusy
                    color: Theme.error
                    font.pixelSize: 18 * view.s
                    anchors.horizontalCenter: parent.horizontalCenter
                }

                Item { width: 1; height: 40 * view.s; visible: view.showPairing }
                PairingCard {
                    id: card
                    objectName: "pairingCard"
                    visible: view.showPairing
                    strings: view.strings
                    pairingKey: view.pairingKey
                    pairingLink: view.pairingLink
                    addressLines: view.addressLines
                    s: view.s
                    availableWidth: column.available
                    anchors.horizontalCenter: parent.horizontalCenter
                }
            }
        }
    }
}
