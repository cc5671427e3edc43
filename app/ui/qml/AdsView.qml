import QtQuick

// The venue's slideshow: until the full player lands, the first cached picture on black.
Rectangle {
    id: view
    property var items: []
    property int seconds: 8

    color: "black"
    Behavior on opacity { NumberAnimation { duration: 250 } }

    Image {
        anchors.fill: parent
        fillMode: Image.PreserveAspectFit
        asynchronous: true
        sourceSize: Qt.size(view.width, view.height)
        source: view.items.length > 0 && !view.items[0].isVideo ? "file:" + view.items[0].file : ""
    }
}
