import QtQuick
import QtQuick.Controls.Material
import Lumaro

// The root of the window: the theme, and the display shell as the one page.
Item {
    id: root

    required property DisplayController controller
    required property SettingsService settings
    required property DisplayServer server
    required property AdsService ads

    Material.theme: Material.Light
    Material.primary: Theme.primary
    Material.accent: Theme.primary
    Material.background: Theme.surface
    Material.foreground: Theme.onSurface

    DisplayShell {
        anchors.fill: parent
        controller: root.controller
        settings: root.settings
        server: root.server
        ads: root.ads
    }
}
