#include "glow/palette.h"

#include <GL/freeglut.h>

#include "glow/dispatch.h"
#include "glow/painter.h"
#include "glow/text.h"
#include "glow/window_hints.h"

namespace glow {

namespace {

// GLUT menu id -> the palette and popup it lists. GLUT's menu callback gets
// only the entry's value; the menu that was chosen from is glutGetMenu().
struct MenuOwner {
    GlowQuickPaletteWindow* palette;
    int windowNumber;
    GlowLabeledPopupMenuWidget* popup;
};
std::map<int, MenuOwner>& menuOwners() {
    static auto* owners = new std::map<int, MenuOwner>;
    return *owners;
}

constexpr unsigned paletteEvents = Glow::mouseEvents | Glow::dragEvents | Glow::motionEvents |
                                   Glow::menuEvents | Glow::entryEvents;
// Size before the first pack.
constexpr int initialSize = 100;

} // namespace

GlowQuickPaletteWindow::GlowQuickPaletteWindow(const char* title, int x, int y)
    : GlowWindow(title, x, y, initialSize, initialSize, GLUT_DOUBLE | GLUT_RGBA, paletteEvents),
      root_(this) {
    glutHideWindow();
}

GlowQuickPaletteWindow::~GlowQuickPaletteWindow() {
    for (auto& [popup, menu] : menus_) {
        menuOwners().erase(menu.id);
        // GLUT refuses to change menus while one is open; the menu is then
        // left behind, unreachable.
        if (!Glow::menusInUse())
            glutDestroyMenu(menu.id);
    }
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

void GlowQuickPaletteWindow::onMouseDown(int button, int x, int y, int) {
    root_.pointerDown(button, x, y);
}

void GlowQuickPaletteWindow::onMouseUp(int button, int x, int y, int) {
    root_.pointerUp(button, x, y);
}

void GlowQuickPaletteWindow::onMouseDrag(int x, int y) {
    root_.pointerDrag(x, y);
}

void GlowQuickPaletteWindow::onMouseMotion(int x, int y) {
    trackMenu(x, y);
}

void GlowQuickPaletteWindow::onMouseExit() {
    trackMenu(-1, -1);
}

// A closing menu reports where the pointer now is: a popup's menu stays
// attached when it is over that popup's button, so the next click there opens
// the menu again without the pointer having to move first.
void GlowQuickPaletteWindow::onMenuStatus(bool inUse, int x, int y) {
    if (!inUse)
        trackMenu(x, y);
}

void GlowQuickPaletteWindow::syncMenu(GlowLabeledPopupMenuWidget* popup) {
    auto it = menus_.find(popup);
    if (it == menus_.end()) {
        int id = glutCreateMenu(menuChosen);
        menuOwners()[id] = {this, windowNumber(), popup};
        it = menus_.emplace(popup, Menu{id, 0}).first;
    }
    Menu& menu = it->second;
    glutSetMenu(menu.id);
    for (; menu.numEntries < popup->numItems(); ++menu.numEntries)
        glutAddMenuEntry(latin1FromUtf8(popup->itemText(menu.numEntries)).c_str(), menu.numEntries);
}

void GlowQuickPaletteWindow::trackMenu(int x, int y) {
    if (Glow::menusInUse())
        return;
    GlowLabeledPopupMenuWidget* popup = root_.popupAt(x, y);
    ScopedCurrentWindow guard(*this);
    if (popup == attached_) {
        if (popup)
            syncMenu(popup);
        return;
    }
    if (attached_)
        glutDetachMenu(GLUT_LEFT_BUTTON);
    attached_ = popup;
    if (popup) {
        syncMenu(popup);
        glutAttachMenu(GLUT_LEFT_BUTTON);
    }
}

void GlowQuickPaletteWindow::menuChosen(int value) {
    GlowEventScope scope;
    auto it = menuOwners().find(glutGetMenu());
    if (it == menuOwners().end())
        return;
    MenuOwner owner = it->second;
    if (glowFindWindow(owner.windowNumber) != owner.palette)
        return;
    ScopedCurrentWindow guard(owner.windowNumber);
    owner.popup->chooseItem(value);
}

} // namespace glow
