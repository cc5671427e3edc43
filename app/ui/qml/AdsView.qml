import QtQuick
import QtMultimedia
import Lumaro

// The venue's slideshow on black. Slideshow decides what shows and when;
// this file only draws the current slide and cross-fades to the next one.
Item {
    id: view
    property var items: []
    property int seconds: 8

    Behavior on opacity { NumberAnimation { duration: 250 } }

    Slideshow {
        id: show
        items: view.items
        seconds: view.seconds
        active: view.visible
    }

    // With no entries the view draws nothing at all.
    Rectangle {
        anchors.fill: parent
        color: "black"
        visible: show.count > 0
    }

    // An Image that keeps its picture until the next one has been decoded:
    // two decoders take turns, and the shown one changes only when the other is done.
    component HeldImage: Item {
        id: held
        property url source
        property size sourceSize
        property int fillMode: Image.Stretch
        property Image shown: first
        readonly property Image loading: shown === first ? second : first

        function load() {
            // A zero size would decode at full resolution; wait for the real one.
            if (held.sourceSize.width <= 0 && held.sourceSize.height <= 0)
                return
            const target = held.loading
            target.sourceSize = held.sourceSize
            target.source = held.source
            settle(target)
        }
        function settle(image) {
            if (image !== held.loading || image.status === Image.Loading
                    || String(image.source) !== String(held.source))
                return
            const old = held.shown
            held.shown = image
            old.source = ""
        }
        onSourceChanged: load()
        onSourceSizeChanged: load()
        Component.onCompleted: load()

        Image {
            id: first
            anchors.fill: parent
            fillMode: held.fillMode
            smooth: true
            asynchronous: true
            cache: false
            visible: held.shown === first
            onStatusChanged: held.settle(first)
        }
        Image {
            id: second
            anchors.fill: parent
            fillMode: held.fillMode
            smooth: true
            asynchronous: true
            cache: false
            visible: held.shown === second
            onStatusChanged: held.settle(second)
        }
    }

    Component {
        id: slideComponent

        Item {
            id: slide
            property string key
            property bool video
            property url source
            property size imageSize
            property QtObject player
            property bool ready

            anchors.fill: parent
            Behavior on opacity { NumberAnimation { duration: 500 } }

            // A soft wash of the picture's own colours: decoded 32 pixels wide, scaled up to cover.
            HeldImage {
                objectName: "adWash"
                anchors.fill: parent
                visible: !slide.video
                source: slide.video ? "" : slide.source
                sourceSize: Qt.size(32, 0)
                fillMode: Image.PreserveAspectCrop
            }
            Rectangle {
                objectName: "adVeil"
                anchors.fill: parent
                visible: !slide.video
                color: "black"
                opacity: 0.25
            }
            // The picture itself, whole, decoded at the size it is shown: asked for
            // the area alone, the decoder would scale it to cover the area instead.
            HeldImage {
                objectName: "adImage"
                anchors.fill: parent
                visible: !slide.video
                source: slide.video ? "" : slide.source
                sourceSize: {
                    const w = slide.imageSize.width, h = slide.imageSize.height
                    if (w <= 0 || h <= 0)
                        return Qt.size(width, height)
                    const scale = Math.min(width / w, height / h)
                    return Qt.size(Math.round(w * scale), Math.round(h * scale))
                }
                fillMode: Image.PreserveAspectFit
            }

            // Black until the player has opened the file, then the video fitted, black around.
            VideoOutput {
                id: output
                objectName: "adVideo"
                anchors.fill: parent
                fillMode: VideoOutput.PreserveAspectFit
                visible: slide.video && slide.ready
            }
            function attach() {
                if (slide.player)
                    slide.player.videoOutput = output
            }
            onPlayerChanged: attach()
            Component.onCompleted: attach()
        }
    }

    Item {
        id: stage
        objectName: "adStage"
        anchors.fill: parent

        property Item current: null

        // A new key fades the old slide out and the new one in; the same key
        // keeps its slide, which follows the new player in place.
        function sync() {
            const key = show.slideKey
            if (current && current.key === key) {
                current.video = show.isVideo
                current.source = show.imageSource
                current.imageSize = show.imageSize
                current.player = show.player
                current.ready = show.videoReady
                return
            }
            const previous = current
            current = key === "" ? null : slideComponent.createObject(stage, {
                key: key,
                video: show.isVideo,
                source: show.imageSource,
                imageSize: show.imageSize,
                player: show.player,
                ready: show.videoReady,
                objectName: "adSlide",
                opacity: previous ? 0 : 1
            })
            if (current)
                current.opacity = 1
            if (previous) {
                previous.objectName = "adSlideLeaving"
                previous.opacity = 0
                previous.destroy(500)
            }
        }
    }
    Connections {
        target: show
        function onChanged() { stage.sync() }
    }
    Component.onCompleted: stage.sync()
}
