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

    property bool settingsOpen: false

    // Shows the settings sheet unless it is open already.
    function openSettings() {
        if (settingsOpen)
            return
        settingsOpen = true
        const sheet = sheetComponent.createObject(shell, { strings: shellState.strings, addresses: shellState.addresses })
        sheet.closed.connect(function () {
            if (!shell)
                return // the window itself is closing, and the sheet with it
            shell.settingsOpen = false
            sheet.destroy()
            keys.forceActiveFocus()
        })
        sheet.open()
    }

    Component {
        id: sheetComponent
        SettingsSheet {
            objectName: "settingsSheet"
            settings: shell.settings
        }
    }

    // Every key goes through here; the sheet, when open, has the focus instead.
    Item {
        id: keys
        focus: true
        Component.onCompleted: forceActiveFocus()
        Keys.onPressed: function (event) {
            const action = shellState.keyAction(event.key, event.modifiers, event.isAutoRepeat, shell.settingsOpen)
            if (action === DisplayShellState.OpenSettings)
                shell.openSettings()
            else if (action === DisplayShellState.ToggleFullscreen)
                shellState.toggleFullscreen()
            event.accepted = action !== DisplayShellState.NoAction
        }
    }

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

    // The hidden way in for a touch screen: a long press in the top-right corner.
    // A short tap is handed on to whatever lies beneath.
    MouseArea {
        objectName: "settingsCorner"
        width: 72
        height: 72
        anchors.top: parent.top
        anchors.right: parent.right
        propagateComposedEvents: true
        onClicked: function (mouse) { mouse.accepted = false }
        onPressAndHold: shell.openSettings()
    }

    NoConnectionBadge {
        objectName: "noConnectionBadge"
        visible: shellState.showBadge
        text: shellState.strings.noConnection
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.margins: 16
    }
}
