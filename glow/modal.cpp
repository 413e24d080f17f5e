#include "glow/modal.h"

#include <GL/freeglut.h>
#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <signal.h>

#include <array>
#include <atomic>
#include <vector>

#include "glow/dispatch.h"
#include "glow/toolkit.h"
#include "glow/window.h"

namespace glow {

namespace {

// How often the loop advances its jobs (milliseconds): a dialog's answer or a
// worker's end is seen this late at most.
constexpr unsigned jobTurnMs = 4;
// How often the loop looks for a signal that asked the program to end.
constexpr unsigned signalTurnMs = 50;

// Owned; leaked on purpose, so that an exit from inside a job's step never
// destroys the job under its own feet.
std::vector<std::unique_ptr<GlowJob>>& jobs() {
    static auto* running = new std::vector<std::unique_ptr<GlowJob>>;
    return *running;
}

bool timerArmed = false;

// The signal that asked the program to end, or 0.
volatile sig_atomic_t pendingSignal = 0;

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
    if (pendingSignal != 0)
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

// Programs of ours, by process id (0: a free place). Lock-free atomics, so
// that the signal handler may read them.
std::array<std::atomic<long>, 8> childPrograms{};
static_assert(std::atomic<long>::is_always_lock_free);

void killChildPrograms() {
    for (std::atomic<long>& child : childPrograms) {
        const long pid = child.load();
        if (pid > 0)
            kill(static_cast<pid_t>(pid), SIGKILL);
    }
}

// Only async-signal-safe calls: the programs are killed at once; the
// process itself ends at the loop's next turn (or now, at a second signal).
void onEndingSignal(int signalNumber) {
    killChildPrograms();
    if (pendingSignal != 0) {
        signal(signalNumber, SIG_DFL);
        raise(signalNumber);
    }
    pendingSignal = signalNumber;
}

void checkSignal(int) {
    if (pendingSignal != 0) {
        const int signalNumber = pendingSignal;
        endJobs();
        signal(signalNumber, SIG_DFL);
        raise(signalNumber);
    }
    glutTimerFunc(signalTurnMs, checkSignal, 0);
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

void registerChildProgram(long processId) {
    for (std::atomic<long>& child : childPrograms) {
        long free = 0;
        if (child.compare_exchange_strong(free, processId))
            return;
    }
}

void forgetChildProgram(long processId) {
    for (std::atomic<long>& child : childPrograms) {
        long known = processId;
        child.compare_exchange_strong(known, 0);
    }
}

void endChildProgramsOnSignals() {
    struct sigaction action {};
    action.sa_handler = onEndingSignal;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signalNumber, &action, nullptr);
    glutTimerFunc(signalTurnMs, checkSignal, 0);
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
