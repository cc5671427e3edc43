import QtQuick
import Lumaro

// The order being rung up: lines on the left (or on top), totals beside (or below).
Item {
    id: view

    property var order
    property var strings
    property string currency
    property color accent
    property url logo

    readonly property real s: Style.screenScale(width, height)
    readonly property bool hasLogo: logo.toString() !== ""
    readonly property color muted: Theme.onSurfaceVariant
    readonly property color totalsText: Style.textOnAccent(accent)

    Behavior on opacity { NumberAnimation { duration: 250 } }

    property bool shown: false
    Component.onCompleted: shown = true

    OrderViewModel {
        id: vm
        order: view.order
        strings: view.strings
        currency: view.currency
        areaSize: Qt.size(view.width, view.height)
        // The first order of a new screen starts at the top; later ones go to their newest line.
        onLinesAdded: if (view.shown) scrollToEnd.restart()
    }

    // Waits for the next frame so the list knows its new length first.
    Timer {
        id: scrollToEnd
        interval: 16
        onTriggered: {
            if (list.contentHeight > list.height) {
                scroll.from = list.contentY
                scroll.to = list.originY + list.contentHeight - list.height + list.bottomMargin
                scroll.restart()
            }
        }
    }
    NumberAnimation {
        id: scroll
        target: list
        property: "contentY"
        duration: 250
        easing.type: Easing.OutCubic
    }

    GlassBackground {
        anchors.fill: parent
        color: view.accent

        Item {
            id: area
            anchors.fill: parent
            anchors.margins: 20 * view.s

            Glass {
                id: linesCard
                objectName: "linesCard"
                radius: 32
                tintOpacity: 0.55
                x: 0
                y: 0
                width: vm.wide ? (area.width - 20 * view.s) * 3 / 5 : area.width
                height: vm.wide ? area.height : area.height - totalsCard.height - 20 * view.s

                Item {
                    width: linesCard.width
                    height: linesCard.height

                    Column {
                        id: header
                        x: 32 * view.s
                        y: 28 * view.s
                        width: parent.width - 64 * view.s
                        spacing: 8 * view.s

                        Row {
                            width: parent.width
                            spacing: 0

                            LogoBadge {
                                id: headerLogo
                                visible: !vm.wide && view.hasLogo
                                source: view.logo
                                size: 40 * view.s
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            Item { width: headerLogo.visible ? 16 * view.s : 0; height: 1 }
                            Text {
                                objectName: "orderTitle"
                                text: vm.title
                                width: parent.width - (headerLogo.visible ? headerLogo.width + 16 * view.s : 0)
                                       - (numberText.visible ? numberText.width + 12 * view.s : 0)
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                color: Theme.onSurface
                                font.pixelSize: 30 * view.s
                                font.weight: Font.Bold
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            Item { width: numberText.visible ? 12 * view.s : 0; height: 1 }
                            Text {
                                id: numberText
                                objectName: "orderNumber"
                                visible: vm.number !== ""
                                text: vm.number
                                color: view.muted
                                font.pixelSize: 20 * view.s
                                anchors.verticalCenter: parent.verticalCenter
                            }
                        }

                        ShrinkToFit {
                            visible: vm.clientBadge !== ""
                            width: parent.width
                            height: visible ? pill.implicitHeight : 0
                            alignment: Qt.AlignLeft | Qt.AlignVCenter

                            Rectangle {
                                id: pill
                                objectName: "clientBadge"
                                implicitWidth: badgeText.implicitWidth + 28 * view.s
                                implicitHeight: badgeText.implicitHeight + 12 * view.s
                                radius: 100
                                color: Qt.rgba(view.accent.r, view.accent.g, view.accent.b, 0.14)
                                border.width: 1
                                border.color: Qt.rgba(view.accent.r, view.accent.g, view.accent.b, 0.25)
                                Text {
                                    id: badgeText
                                    objectName: "clientBadgeText"
                                    anchors.centerIn: parent
                                    text: vm.clientBadge
                                    color: view.accent
                                    font.pixelSize: 18 * view.s
                                    font.weight: Font.DemiBold
                                }
                            }
                        }
                    }

                    ListView {
                        id: list
                        objectName: "orderLines"
                        x: 32 * view.s
                        y: header.y + header.height + 8 * view.s
                        width: parent.width - 64 * view.s
                        height: parent.height - y
                        clip: true
                        model: vm.lines
                        topMargin: 8 * view.s
                        bottomMargin: 8 * view.s
                        boundsBehavior: Flickable.StopAtBounds

                        delegate: Item {
                            id: line
                            required property int index
                            required property string name
                            required property string detail
                            required property string amount
                            width: list.width
                            height: row.height + 28 * view.s

                            Rectangle {
                                visible: line.index > 0
                                width: parent.width
                                height: 1
                                color: Qt.rgba(0, 0, 0, 0.06)
                            }
                            Row {
                                id: row
                                y: 14 * view.s
                                width: parent.width
                                spacing: 16 * view.s
                                Column {
                                    width: row.width - amountText.width - row.spacing
                                    spacing: 4 * view.s
                                    Text {
                                        text: line.name
                                        width: parent.width
                                        wrapMode: Text.Wrap
                                        color: Theme.onSurface
                                        font.pixelSize: 22 * view.s
                                        font.weight: Font.Medium
                                    }
                                    Text {
                                        text: line.detail
                                        width: parent.width
                                        elide: Text.ElideRight
                                        color: view.muted
                                        font.pixelSize: 16 * view.s
                                    }
                                }
                                Text {
                                    id: amountText
                                    text: line.amount
                                    color: Theme.onSurface
                                    font.pixelSize: 22 * view.s
                                    font.weight: Font.DemiBold
                                }
                            }
                        }
                    }
                }
            }

            Glass {
                id: totalsCard
                objectName: "totalsCard"
                radius: 32
                tint: view.accent
                tintOpacity: 0.82
                x: vm.wide ? linesCard.width + 20 * view.s : 0
                y: vm.wide ? 0 : area.height - height
                width: vm.wide ? area.width - linesCard.width - 20 * view.s : area.width
                height: vm.wide ? area.height : totals.implicitHeight

                Item {
                    width: totalsCard.width
                    height: totalsCard.height

                    LogoBadge {
                        id: totalsLogo
                        visible: vm.wide && view.hasLogo
                        source: view.logo
                        size: 72 * view.s
                        x: 32 * view.s
                        y: 32 * view.s
                    }

                    ShrinkToFit {
                        id: totalsFit
                        x: 0
                        y: totalsLogo.visible ? totalsLogo.y + totalsLogo.height + 32 * view.s : 0
                        width: parent.width
                        height: parent.height - y
                        alignment: Qt.AlignLeft | Qt.AlignBottom

                        Column {
                            id: totals
                            objectName: "totals"
                            padding: 32 * view.s
                            width: totalsCard.width
                            spacing: 0

                            Repeater {
                                model: vm.totalsRows
                                Item {
                                    required property var modelData
                                    required property int index
                                    objectName: "totalsRow" + index
                                    width: totals.width - 2 * totals.padding
                                    height: rowAmount.implicitHeight + 6 * view.s
                                    ShrinkToFit {
                                        width: parent.width - rowAmount.implicitWidth - 12 * view.s
                                        height: rowAmount.implicitHeight
                                        alignment: Qt.AlignLeft | Qt.AlignVCenter
                                        Text {
                                            objectName: "rowLabel"
                                            text: modelData.label
                                            color: view.totalsText
                                            opacity: 0.85
                                            font.pixelSize: 20 * view.s
                                        }
                                    }
                                    Text {
                                        id: rowAmount
                                        objectName: "rowAmount"
                                        anchors.right: parent.right
                                        text: modelData.amount
                                        color: view.totalsText
                                        opacity: 0.85
                                        font.pixelSize: 20 * view.s
                                    }
                                }
                            }
                            Item { width: 1; height: vm.extrasGap ? 16 * view.s : 0 }
                            Text {
                                objectName: "totalLabel"
                                text: vm.totalLabel
                                color: view.totalsText
                                opacity: 0.85
                                font.pixelSize: 24 * view.s
                            }
                            ShrinkToFit {
                                width: totals.width - 2 * totals.padding
                                height: totalText.implicitHeight * Math.min(1, width / Math.max(1, totalText.implicitWidth))
                                alignment: Qt.AlignLeft | Qt.AlignVCenter
                                Text {
                                    id: totalText
                                    objectName: "totalAmount"
                                    text: vm.totalAmount
                                    color: view.totalsText
                                    font.pixelSize: 72 * view.s
                                    font.weight: Font.ExtraBold
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
