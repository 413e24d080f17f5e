#include "glow/transients.h"

#include <GL/freeglut.h>
#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <vector>

#include "glow/dispatch.h"
#include "glow/window.h"
#include "glow/x_errors.h"

namespace glow {

namespace {

bool anyWindow() {
    bool any = false;
    glowForEachWindow([&](GlowWindow&) { any = true; });
    return any;
}

} // namespace

unsigned long dialogOwnerWindow() {
    return anyWindow() ? glowNativeWindow(glutGetWindow()) : 0;
}

namespace {

// The process id a window carries in _NET_WM_PID, or -1.
long windowProcess(Display* display, Window window, Atom pidAtom) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success &&
        data != nullptr && format == 32 && count == 1)
        pid = *reinterpret_cast<long*>(data);
    if (data != nullptr)
        XFree(data);
    return pid;
}

// Top-level windows: the root's children (no window manager) and the
// clients a window manager lists (it puts them inside frames of its own).
std::vector<Window> topLevelWindows(Display* display) {
    std::vector<Window> windows;
    Window root = DefaultRootWindow(display);
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, root, &root, &parent, &children, &count) != 0 && children != nullptr) {
        windows.assign(children, children + count);
        XFree(children);
    }
    Atom type = None;
    int format = 0;
    unsigned long listed = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    constexpr long maxClients = 4096;
    if (XGetWindowProperty(display, root, XInternAtom(display, "_NET_CLIENT_LIST", False), 0,
                           maxClients, False, XA_WINDOW, &type, &format, &listed, &after,
                           &data) == Success &&
        data != nullptr && format == 32) {
        const auto* clients = reinterpret_cast<Window*>(data);
        windows.insert(windows.end(), clients, clients + listed);
    }
    if (data != nullptr)
        XFree(data);
    return windows;
}

} // namespace

bool keepAboveOwner(long processId, unsigned long owner) {
    Display* display = anyWindow() ? glXGetCurrentDisplay() : nullptr;
    if (display == nullptr || owner == 0)
        return false;
    // A window may go between the listing and the questions about it; the
    // errors that leaves are expected, and GLUT's handler must not see them.
    XErrorTrap trap(display);
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    bool shown = false;
    for (const Window window : topLevelWindows(display)) {
        if (window == owner || windowProcess(display, window, pidAtom) != processId)
            continue;
        // Also the windows not mapped yet: a window manager reads the hint
        // when it maps them.
        XSetTransientForHint(display, window, owner);
        XWindowAttributes attributes;
        shown = shown || (XGetWindowAttributes(display, window, &attributes) != 0 &&
                          attributes.map_state == IsViewable);
    }
    return shown;
}

} // namespace glow
