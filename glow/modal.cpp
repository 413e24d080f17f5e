#include "glow/modal.h"

#include <GL/freeglut.h>
#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <vector>

#include "glow/dispatch.h"
#include "glow/endings.h"
#include "glow/toolkit.h"
#include "glow/window.h"
#include "glow/x_errors.h"

namespace glow {

namespace {

// How often the loop advances its jobs (milliseconds): a dialog's answer or a
// worker's end is seen this late at most.
constexpr unsigned jobTurnMs = 4;

// Owned; leaked on purpose, so that an exit from inside a job's step never
// destroys the job under its own feet.
std::vector<std::unique_ptr<GlowJob>>& jobs() {
    static auto* running = new std::vector<std::unique_ptr<GlowJob>>;
    return *running;
}

bool timerArmed = false;

struct SavedCursor {
    int windowNumber;
    int cursor;
};

// The cursors the windows had before the busy cursor, while it shows.
std::vector<SavedCursor>& savedCursors() {
    static auto* saved = new std::vector<SavedCursor>;
    return *saved;
}
bool busyShown = false;

void showBusyCursor(bool busy) {
    if (busy == busyShown)
        return;
    busyShown = busy;
    std::vector<SavedCursor>& saved = savedCursors();
    if (busy) {
        glowForEachWindow([&](GlowWindow& w) {
            const ScopedCurrentWindow current(w);
            saved.push_back({w.windowNumber(), glutGet(GLUT_WINDOW_CURSOR)});
            glutSetCursor(GLUT_CURSOR_WAIT);
        });
        return;
    }
    for (const SavedCursor& s : saved) {
        if (glowFindWindow(s.windowNumber) == nullptr)
            continue;
        const ScopedCurrentWindow current(s.windowNumber);
        glutSetCursor(s.cursor);
    }
    saved.clear();
}

bool anyBusy() {
    for (const auto& job : jobs())
        if (job->busy())
            return true;
    return false;
}

void advanceJobs(int) {
    timerArmed = false;
    // A signal is ending the program: its jobs learn nothing more (a dialog
    // the handler killed must not read as the user's answer).
    if (endingSignal() != 0)
        return;
    GlowEventScope scope;
    std::vector<std::unique_ptr<GlowJob>>& running = jobs();
    for (std::size_t i = 0; i < running.size();) {
        if (running[i]->advance())
            running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
    showBusyCursor(anyBusy());
    if (!running.empty()) {
        timerArmed = true;
        glutTimerFunc(jobTurnMs, advanceJobs, 0);
    }
}

} // namespace

bool glowInputHeld() {
    return !jobs().empty();
}

void startJob(std::unique_ptr<GlowJob> job) {
    if (job->advance())
        return;
    jobs().push_back(std::move(job));
    showBusyCursor(anyBusy());
    if (!timerArmed) {
        timerArmed = true;
        glutTimerFunc(jobTurnMs, advanceJobs, 0);
    }
}

bool jobRunning() {
    return !jobs().empty();
}

void endJobs() {
    // Taken out first: a job's destructor may look at what still runs.
    std::vector<std::unique_ptr<GlowJob>> ending;
    ending.swap(jobs());
    ending.clear();
    showBusyCursor(false);
}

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
