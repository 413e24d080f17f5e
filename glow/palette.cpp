#include "glow/palette.h"

#include <GL/freeglut.h>

#include "glow/dispatch.h"
#include "glow/menu_window.h"
#include "glow/painter.h"
#include "glow/window_hints.h"

namespace glow {

namespace {

constexpr unsigned paletteEvents = Glow::mouseEvents | Glow::dragEvents | Glow::keyboardEvents;
// Size before the first pack.
constexpr int initialSize = 100;

} // namespace

GlowQuickPaletteWindow::GlowQuickPaletteWindow(const char* title, int x, int y)
    : GlowWindow(title, x, y, initialSize, initialSize, GLUT_DOUBLE | GLUT_RGBA, paletteEvents),
      root_(this) {
    glutHideWindow();
}

GlowQuickPaletteWindow::~GlowQuickPaletteWindow() {
    closePopupMenuOf(*this);
}

GlowSize GlowQuickPaletteWindow::pack() {
    const GlowFontMetrics metrics;
    GlowSize s = root_.pack(metrics);
    packed_ = true;
    packedSize_ = s;
    relayoutPending_ = false;
    if (paintCount() > 0)
        fixSize();
    if (s.width != width() || s.height != height())
        resize(s.width, s.height);
    refresh();
    return s;
}

void GlowQuickPaletteWindow::requestRepaint() {
    if (repaintScheduled_)
        return;
    const auto since = std::chrono::steady_clock::now() - lastPaint_;
    if (since >= minRepaintInterval) {
        refresh();
        return;
    }
    repaintScheduled_ = true;
    const auto wait =
        std::chrono::ceil<std::chrono::milliseconds>(minRepaintInterval - since).count();
    glutTimerFunc(static_cast<unsigned>(wait), repaintDue, windowNumber());
}

// The window may have gone since; a window made later under the same number
// gets one paint more.
void GlowQuickPaletteWindow::repaintDue(int windowNumber) {
    GlowEventScope scope;
    if (auto* palette = dynamic_cast<GlowQuickPaletteWindow*>(glowFindWindow(windowNumber))) {
        palette->repaintScheduled_ = false;
        palette->refresh();
    }
}

void GlowQuickPaletteWindow::requestRelayout() {
    if (!packed_)
        return;
    relayoutPending_ = true;
    refresh();
}

// Told once the window is on the screen: a window manager that maps a
// window iconic (openbox, for one) keeps a fixed-size window where it was
// put, where it would move a resizable one inside the screen.
void GlowQuickPaletteWindow::fixSize() {
    if (hintedSize_ == packedSize_)
        return;
    hintedSize_ = packedSize_;
    fixWindowSize(glowNativeWindow(windowNumber()), packedSize_.width, packedSize_.height);
}

void GlowQuickPaletteWindow::onBeginPaint() {
    lastPaint_ = std::chrono::steady_clock::now();
    if (relayoutPending_)
        pack();
    if (packed_)
        fixSize();
    GlowPainter painter;
    painter.begin(width(), height());
    painter.clear(colours::face);
    root_.paint(painter);
    painter.end();
}

// A size forced from outside (a window manager that ignores the hints, a
// tool) is answered with the packed size again.
void GlowQuickPaletteWindow::onReshape(int width, int height) {
    if (packed_ && (width != packedSize_.width || height != packedSize_.height))
        resize(packedSize_.width, packedSize_.height);
}

// While a popup's menu is open and has not got the pointer to itself, the
// pointer input that comes here is the menu's.
void GlowQuickPaletteWindow::onMouseDown(int button, int x, int y, int) {
    if (button == GlowWidgetRoot::leftButton && popupMenuPress())
        return;
    root_.pointerDown(button, x, y);
}

void GlowQuickPaletteWindow::onMouseUp(int button, int x, int y, int) {
    if (button == GlowWidgetRoot::leftButton && popupMenuPointer(*this, x, y, true))
        return;
    root_.pointerUp(button, x, y);
}

void GlowQuickPaletteWindow::onMouseDrag(int x, int y) {
    if (popupMenuPointer(*this, x, y, false))
        return;
    root_.pointerDrag(x, y);
}

void GlowQuickPaletteWindow::onKeyboard(unsigned char k, int, int, int modifiers) {
    if (const auto translated = keyFromGlut(k, modifiers))
        key(*translated);
}

void GlowQuickPaletteWindow::onSpecialKey(int k, int, int, int) {
    if (const auto translated = keyFromGlutSpecial(k))
        key(*translated);
}

void GlowQuickPaletteWindow::key(GlowKey k) {
    if (!popupMenuKey(k))
        root_.keyPressed(k);
}

// The menu takes the pointer over from the button's press: the drags and
// the release go to it.
void GlowQuickPaletteWindow::openPopupMenu(GlowLabeledPopupMenuWidget& popup) {
    root_.releasePointer();
    GlowRect button = popup.buttonRect();
    button.x += screenX();
    button.y += screenY();
    glow::openPopupMenu(*this, popup, button);
}

} // namespace glow
