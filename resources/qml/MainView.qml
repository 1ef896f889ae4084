import QtQuick
import QtQuick.Controls

// Proposal view host. The full proposal editor replaces this page.
Rectangle {
    color: typeof cSurfaceBg !== "undefined" ? cSurfaceBg : "#ffffff"
    Label {
        anchors.centerIn: parent
        text: "Propuesta comercial"
    }
}
