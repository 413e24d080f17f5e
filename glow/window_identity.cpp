// The identity goes on a window before GLUT maps it: a window manager reads
// WM_CLASS when it takes a window on (ICCCM asks for it before the map), and
// openbox, for one, never looks again (measured: a class set after
// glutCreateWindow returned stayed unknown to it, _OB_APP_CLASS empty).
// glutCreateWindow creates, maps and waits for the map in one call, so the
// X window is caught on its way to the map, by the program's XMapWindow
// (stand_ins.cpp), which calls identifyMappedWindow. That sets the identity
// on the window being created, and only that one (GLUT's menus and other
// maps pass straight through). A GLUT that maps with another call goes past
// it; then the identity is set right after glutCreateWindow instead: xprop
// and taskbars that follow property changes see it, window managers that
// read it once do not.
#include "glow/window_identity.h"

#include "glow/stand_ins.h"
#include "glow/toolkit_state.h"
#include "glow/x_errors.h"

#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <utility>

namespace glow {

namespace {

GlowIdentityState& state() {
    return toolkit().identity;
}

// X property items of format 32 (Xlib passes them as long).
constexpr int kFormat32 = 32;

// Added to the hints GLUT has set (its size and position flags), before the
// map: a window manager places a window once, when it takes it on.
void setGravity(Display* display, Window window, int gravity) {
    if (gravity == NorthWestGravity) {
        return;
    }
    XSizeHints hints{};
    long supplied = 0;
    if (XGetWMNormalHints(display, window, &hints, &supplied) == 0) {
        hints = XSizeHints{};
    }
    hints.flags |= PWinGravity;
    hints.win_gravity = gravity;
    XSetWMNormalHints(display, window, &hints);
}

// A utility window of the owner: a window manager keeps it above the owner
// and gives it no taskbar entry of its own. Read when the window is taken on.
void setUtility(Display* display, Window window, Window owner) {
    XSetTransientForHint(display, window, owner);
    const Atom type = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
    const Atom utility = XInternAtom(display, "_NET_WM_WINDOW_TYPE_UTILITY", False);
    XChangeProperty(display, window, type, XA_ATOM, kFormat32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&utility), 1);
}

void makePopupMenu(Display* display, Window window) {
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    XChangeWindowAttributes(display, window, CWOverrideRedirect, &attributes);
    const Atom popupType = XInternAtom(display, "_NET_WM_WINDOW_TYPE_POPUP_MENU", False);
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM,
                    kFormat32, PropModeReplace, reinterpret_cast<const unsigned char*>(&popupType),
                    1);
}

void setIdentity(Display* display, Window window) {
    state().pending = false;
    if (state().pendingPopupMenu)
        makePopupMenu(display, window);
    else if (state().utilityOwner != 0 && state().utilityOwner != window)
        setUtility(display, window, state().utilityOwner);
    setGravity(display, window, state().pendingGravity);
    const GlowWindowIdentity& id = state().identity;
    if (!id.className.empty()) {
        // XClassHint's fields are char*, though XSetClassHint only reads them.
        std::string instanceName = id.instanceName;
        std::string className = id.className;
        XClassHint hint{instanceName.data(), className.data()};
        XSetClassHint(display, window, &hint);
    }
    if (!id.icon.empty()) {
        const Atom netWmIcon = XInternAtom(display, "_NET_WM_ICON", False);
        XChangeProperty(display, window, netWmIcon, XA_CARDINAL, kFormat32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(id.icon.data()),
                        static_cast<int>(id.icon.size()));
    }
}

} // namespace

void setWindowIdentity(GlowWindowIdentity newIdentity) {
    state().identity = std::move(newIdentity);
}

void makeLaterWindowsUtilitiesOf(unsigned long ownerXWindow) {
    state().utilityOwner = ownerXWindow;
}

void identifyNextWindow(int xGravity, bool popupMenu) {
    state().pending = true;
    state().pendingGravity = xGravity;
    state().pendingPopupMenu = popupMenu;
}

void identifyNewWindow() {
    if (!state().pending) {
        return;
    }
    state().pending = false;
    // The map went past the stand-in. GLUT leaves the new window current by
    // its X window; should the current drawable be another kind (a GLX
    // window), X refuses the properties, and that error, fatal under Xlib's
    // default handler, is dropped here instead.
    Display* display = glXGetCurrentDisplay();
    const Window window = glXGetCurrentDrawable();
    if (display == nullptr || window == 0) {
        return;
    }
    const XErrorTrap trap(display);
    setIdentity(display, window);
}

void identifyMappedWindow(Display* display, Window window) {
    if (state().pending) {
        setIdentity(display, window);
    }
}

} // namespace glow
