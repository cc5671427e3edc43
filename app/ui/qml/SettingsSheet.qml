import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Lumaro

// The staff's settings, as a modal dialog over the guest screen.
Dialog {
    id: sheet

    required property SettingsService settings
    property var strings
    property var addresses: []

    // A popup does not take the window's theme from the item it was made in.
    Material.theme: Material.Light
    Material.primary: Theme.primary
    Material.accent: Theme.primary
    Material.background: Theme.surface
    Material.foreground: Theme.onSurface

    modal: true
    anchors.centerIn: Overlay.overlay
    closePolicy: Popup.CloseOnEscape
    title: sheetState.strings.settingsTitle
    padding: 24

    background: Rectangle {
        color: Theme.surface
        radius: 8
    }

    SettingsSheetState {
        id: sheetState
        settings: sheet.settings
        strings: sheet.strings
        addresses: sheet.addresses
        onSaved: if (sheet.visible) sheet.close()
    }

    footer: DialogButtonBox {
        // Drawn here rather than by the style: the style's raised look needs
        // shader effects, which the software renderer does not have.
        Button {
            id: done
            objectName: "doneButton"
            text: sheetState.strings.done
            enabled: !sheetState.saving
            font.capitalization: Font.MixedCase
            onClicked: sheetState.save(nameField.text, welcomeField.text)
            contentItem: Label {
                text: done.text
                font: done.font
                color: Theme.onPrimary
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                implicitWidth: 96
                implicitHeight: 40
                radius: 20
                color: done.enabled ? (done.down ? Theme.onPrimaryContainer : Theme.primary) : Theme.outline
            }
        }
    }

    contentItem: ScrollView {
        id: scroll
        implicitWidth: 460
        implicitHeight: Math.min(content.implicitHeight, sheet.parent ? sheet.parent.height * 0.8 : 600)
        contentWidth: 460
        clip: true

        ColumnLayout {
            id: content
            width: 460
            spacing: 0

            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Label {
                        objectName: "pairingHeading"
                        text: sheetState.pairingHeading
                        font.pixelSize: 16
                        font.weight: Font.Medium
                    }
                    Label {
                        objectName: "pairingDetail"
                        text: sheetState.pairingDetail
                        color: Theme.onSurfaceVariant
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                }
                Button {
                    id: pairingButton
                    objectName: "pairingButton"
                    text: sheetState.pairingAction
                    font.capitalization: Font.MixedCase
                    onClicked: sheetState.runPairingAction()
                    contentItem: Label {
                        text: pairingButton.text
                        font: pairingButton.font
                        color: Theme.primary
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    background: Rectangle {
                        implicitWidth: 96
                        implicitHeight: 40
                        radius: 20
                        color: pairingButton.down ? Theme.secondaryContainer : "transparent"
                        border.color: Theme.outline
                        border.width: 1
                    }
                }
            }
            Item { implicitHeight: 8 }

            TextField {
                id: nameField
                objectName: "nameField"
                Layout.fillWidth: true
                placeholderText: sheetState.strings.displayName
                text: sheetState.storedName
            }
            Item { implicitHeight: 12 }
            TextField {
                id: welcomeField
                objectName: "welcomeField"
                Layout.fillWidth: true
                // The label while empty is the hint of what shows when nothing is typed.
                placeholderText: text === "" ? sheetState.strings.welcome : sheetState.strings.welcomeText
                text: sheetState.storedWelcome
            }
            Item { implicitHeight: 20 }

            Label {
                text: sheetState.strings.color
                font.weight: Font.Medium
            }
            Item { implicitHeight: 8 }
            Flow {
                Layout.fillWidth: true
                spacing: 10
                Repeater {
                    model: sheetState.swatches
                    Rectangle {
                        required property var modelData
                        required property int index
                        objectName: "swatch" + index
                        width: 36
                        height: 36
                        radius: 18
                        color: modelData.color
                        Text {
                            anchors.centerIn: parent
                            visible: modelData.selected
                            text: "\u2714"
                            color: "white"
                            font.pixelSize: 18
                        }
                        TapHandler { onTapped: sheetState.chooseColor(index) }
                    }
                }
            }
            Item { implicitHeight: 20 }

            Label {
                objectName: "paidSecondsLine"
                text: sheetState.paidSecondsLine
            }
            Slider {
                id: slider
                objectName: "paidSlider"
                Layout.fillWidth: true
                from: 3
                to: 30
                stepSize: 1
                snapMode: Slider.SnapAlways
                value: sheetState.paidSeconds
                onMoved: sheetState.choosePaidSeconds(value)
            }

            SwitchDelegate {
                id: fullscreenSwitch
                objectName: "fullscreenSwitch"
                Layout.fillWidth: true
                leftPadding: 0
                indicator: SwitchMark {}
                checked: sheetState.fullscreen
                contentItem: Column {
                    Label { text: sheetState.strings.fullscreen }
                    Label { text: "F11"; color: Theme.onSurfaceVariant; font.pixelSize: 12 }
                }
                onToggled: sheetState.chooseFullscreen(checked)
            }
            SwitchDelegate {
                id: autostartSwitch
                objectName: "autostartSwitch"
                Layout.fillWidth: true
                leftPadding: 0
                indicator: SwitchMark {}
                text: sheetState.strings.autostart
                checked: sheetState.autostart
                onToggled: sheetState.chooseAutostart(checked)
            }
            Item { implicitHeight: 8 }
            Label {
                objectName: "versionLine"
                text: sheetState.version
                color: Theme.onSurfaceVariant
                font.pixelSize: 12
            }
        }
    }
}
