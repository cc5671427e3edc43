import QtQuick
import QtQuick.Controls.Material
import Lumaro

// Chooses the guest's screen, cross-fades between screens, and lays the
// no-connection badge over them.
Item {
    id: shell

    required property DisplayController controller
    required property SettingsService settings
    required property DisplayServer server
    required property AdsService ads

    readonly property alias state: shellState

    DisplayShellState {
        id: shellState
        controller: shell.controller
        settings: shell.settings
        server: shell.server
        ads: shell.ads
        Component.onCompleted: refreshAddresses()
    }

    Component {
        id: idleScreen
        IdleView {
            strings: shellState.strings
            title: shellState.idleTitle
            accent: shellState.accent
            logo: shellState.logo
            showPairing: shellState.showPairing
            portBusy: shellState.portBusy
            pairingKey: shellState.pairingKey
            pairingLink: shellState.pairingLink
            addressLines: shellState.addressLines
        }
    }
    Component {
        id: orderScreen
        OrderView {
            order: shellState.order
            strings: shellState.strings
            currency: shellState.currency
            accent: shellState.accent
            logo: shellState.logo
        }
    }
    Component {
        id: paidScreen
        PaidView {
            order: shellState.order
            strings: shellState.strings
            currency: shellState.currency
            accent: shellState.accent
            logo: shellState.logo
        }
    }
    Component {
        id: adsScreen
        AdsView {
            items: shell.ads ? shell.ads.items : []
            seconds: shell.ads ? shell.ads.seconds : 8
        }
    }

    // The cross-fade: a new identity fades in over the old one; the same
    // identity keeps its screen, which follows the new values in place.
    Item {
        id: switcher
        objectName: "switcher"
        anchors.fill: parent

        property string identity: ""
        property Item current: null

        function show(next) {
            if (next === identity)
                return
            const component = next === "order" ? orderScreen
                            : next === "paid" ? paidScreen
                            : next === "ads" ? adsScreen : idleScreen
            const previous = current
            identity = next
            current = component.createObject(switcher, { opacity: previous ? 0 : 1, objectName: next + "Screen" })
            current.anchors.fill = switcher
            if (previous) {
                current.opacity = 1
                previous.opacity = 0
                previous.destroy(300)
            }
        }
    }

    Timer {
        // Screens change from the event loop, after every property of a push has landed.
        id: choose
        interval: 0
        onTriggered: switcher.show(shellState.screen)
    }
    Connections {
        target: shellState
        function onChanged() { choose.restart() }
    }
    Component.onCompleted: switcher.show(shellState.screen)

    NoConnectionBadge {
        objectName: "noConnectionBadge"
        visible: shellState.showBadge
        text: shellState.strings.noConnection
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.margins: 16
    }
}
