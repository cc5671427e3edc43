import QtQuick

// The root of the guest screen; the screens themselves are filled in as they are built.
Rectangle {
    id: root
    color: "#0b1220"
}
