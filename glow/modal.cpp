#include "glow/modal.h"

#include <GL/freeglut.h>
#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "glow/dispatch.h"
#include "glow/toolkit.h"
#include "glow/window.h"

namespace glow {

namespace {

// A turn of the wait in which no window painted waits this long for X events
// before asking `finished` again (milliseconds). A window that repaints every
// frame keeps the turns coming at its own pace instead.
constexpr int idleWaitMs = 4;

// Nesting depth of runModal.
int heldDepth = 0;

// Close requests (WM_DELETE_WINDOW client messages) that arrived during the
// outermost wait, in order, to be put back at its end.
struct HeldCloses {
    Display* display = nullptr;
    Atom protocols = None;
    Atom deleteWindow = None;
    std::vector<XEvent> events;
};

HeldCloses& heldCloses() {
    static auto* held = new HeldCloses;
    return *held;
}

// Keeps a close request for later and leaves GLUT an event it ignores: GLUT
// destroys a window the moment it reads its close request.
void holdCloseRequest(Display* display, XEvent& event) {
    HeldCloses& held = heldCloses();
    if (heldDepth == 0 || event.type != ClientMessage || display != held.display ||
        event.xclient.message_type != held.protocols ||
        static_cast<Atom>(event.xclient.data.l[0]) != held.deleteWindow)
        return;
    held.events.push_back(event);
    event.xclient.data.l[0] = None;
}

// Puts the held close requests back at the head of Xlib's queue, first one
// first; GLUT reads them at its next turn.
void releaseCloseRequests() {
    HeldCloses& held = heldCloses();
    for (auto it = held.events.rbegin(); it != held.events.rend(); ++it)
        XPutBackEvent(held.display, &*it);
    held.events.clear();
    held.display = nullptr;
}

bool anyWindow() {
    bool any = false;
    glowForEachWindow([&](GlowWindow&) { any = true; });
    return any;
}

unsigned long paintTotal() {
    unsigned long total = 0;
    glowForEachWindow([&](GlowWindow& w) { total += w.paintCount(); });
    return total;
}

// Returns once X events are waiting or idleWaitMs have passed.
void waitForEvents(Display* display) {
    if (XPending(display) > 0)
        return;
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    poll(&fd, 1, idleWaitMs);
}

struct SavedCursor {
    int windowNumber;
    int cursor;
};

std::vector<SavedCursor> showBusyCursor() {
    std::vector<SavedCursor> saved;
    glowForEachWindow([&](GlowWindow& w) {
        const ScopedCurrentWindow current(w);
        saved.push_back({w.windowNumber(), glutGet(GLUT_WINDOW_CURSOR)});
        glutSetCursor(GLUT_CURSOR_WAIT);
    });
    return saved;
}

void restoreCursors(const std::vector<SavedCursor>& saved) {
    for (const SavedCursor& s : saved) {
        if (glowFindWindow(s.windowNumber) == nullptr)
            continue;
        const ScopedCurrentWindow current(s.windowNumber);
        glutSetCursor(s.cursor);
    }
}

} // namespace

bool glowInputHeld() {
    return heldDepth > 0;
}

void runModal(const std::function<bool()>& finished, bool busyCursor) {
    Display* display = anyWindow() ? glXGetCurrentDisplay() : nullptr;
    if (display == nullptr) {
        constexpr auto poll = std::chrono::milliseconds(idleWaitMs);
        while (!finished())
            std::this_thread::sleep_for(poll);
        return;
    }

    const int caller = glutGetWindow();
    HeldCloses& held = heldCloses();
    if (heldDepth == 0) {
        held.display = display;
        held.protocols = XInternAtom(display, "WM_PROTOCOLS", False);
        held.deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    }
    ++heldDepth;
    const std::vector<SavedCursor> cursors =
        busyCursor ? showBusyCursor() : std::vector<SavedCursor>();

    while (!finished()) {
        const unsigned long paints = paintTotal();
        glutMainLoopEvent();
        if (paintTotal() == paints)
            waitForEvents(display);
    }

    restoreCursors(cursors);
    if (--heldDepth == 0)
        releaseCloseRequests();
    if (glowFindWindow(caller) != nullptr)
        glutSetWindow(caller);
    XFlush(display);
}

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

int ignoreXError(Display*, XErrorEvent*) {
    return 0;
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
    XSync(display, False);
    const auto previousHandler = XSetErrorHandler(ignoreXError);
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
    XSync(display, False);
    XSetErrorHandler(previousHandler);
    return shown;
}

} // namespace glow

// GLUT reads X events with XNextEvent and acts on a close request at once;
// during a modal wait this definition, found before libX11's, holds them back.
// Exported whatever the build's visibility, like the GLX stand-ins.
extern "C" __attribute__((visibility("default"))) int XNextEvent(Display* display, XEvent* event) {
    using Next = int (*)(Display*, XEvent*);
    static const auto next = reinterpret_cast<Next>(dlsym(RTLD_NEXT, "XNextEvent"));
    if (next == nullptr) {
        std::fputs("glow: libX11 has no XNextEvent\n", stderr);
        std::abort();
    }
    const int result = next(display, event);
    glow::holdCloseRequest(display, *event);
    return result;
}
