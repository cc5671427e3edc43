import QtQuick
import Lumaro

// The thank-you screen after payment.
Item {
    id: view

    property var order
    property var strings
    property string currency
    property color accent
    property url logo

    readonly property real s: Style.screenScale(width, height)

    Behavior on opacity { NumberAnimation { duration: 250 } }

    PaidViewModel {
        id: vm
        order: view.order
        strings: view.strings
        currency: view.currency
    }

    GlassBackground {
        anchors.fill: parent
        color: view.accent

        ShrinkToFit {
            anchors.fill: parent
            anchors.margins: 32 * view.s
            alignment: Qt.AlignCenter

            Glass {
                objectName: "paidCard"
                radius: 32
                tintOpacity: 0.55
                horizontalInset: 48 * view.s
                verticalInset: 40 * view.s

                Column {
                    id: column
                    // As wide as its widest line, but never wider than the screen offers:
                    // a long headline wraps before anything is shrunk.
                    width: Math.min(Math.max(headline.implicitWidth, method.implicitWidth, 140 * view.s),
                                    view.width - 64 * view.s - 96 * view.s)
                    spacing: 0

                    LogoBadge {
                        visible: view.logo.toString() !== ""
                        source: view.logo
                        size: 64 * view.s
                        anchors.horizontalCenter: parent.horizontalCenter
                    }
                    Item { width: 1; height: 24 * view.s; visible: view.logo.toString() !== "" }

                    // A check inside a filled circle.
                    Rectangle {
                        objectName: "checkMark"
                        width: 140 * view.s
                        height: width
                        radius: width / 2
                        color: view.accent
                        anchors.horizontalCenter: parent.horizontalCenter
                        Text {
                            anchors.centerIn: parent
                            text: "\u2714"
                            color: Style.textOnAccent(view.accent)
                            font.pixelSize: parent.width * 0.52
                        }
                    }
                    Item { width: 1; height: 24 * view.s }
                    Text {
                        id: headline
                        objectName: "paidHeadline"
                        width: column.width
                        text: vm.headline
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignHCenter
                        color: Theme.onSurface
                        font.pixelSize: 64 * view.s
                        font.weight: Font.ExtraBold
                    }
                    Item { width: 1; height: 12 * view.s }
                    Text {
                        id: method
                        objectName: "paidMethod"
                        width: column.width
                        text: vm.methodLine
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignHCenter
                        color: Theme.onSurfaceVariant
                        font.pixelSize: 28 * view.s
                    }
                }
            }
        }
    }
}
