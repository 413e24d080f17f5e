/*
 * Builds a palette of a label and an OK button, packed before it is shown; OK and a close both
 * defer deletion.
 */
#include "glow/message_window.h"

namespace glow {

GlowMessageWindow::GlowMessageWindow(const char* title, const std::string& text)
    : GlowQuickPaletteWindow(title) {
    addLabel(text.c_str());
    addPushButton("OK", this);
    pack();
    show();
}

void GlowMessageWindow::onMessage(const GlowPushButtonMessage&) {
    deleteLater();
}

void GlowMessageWindow::onClose() {
    deleteLater();
}

} // namespace glow
