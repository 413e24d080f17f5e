#include "glow/window.h"

#include <GL/freeglut.h>
#include <GL/glx.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/message.h"
#include "glow/dispatch.h"
#include "glow/endings.h"
#include "glow/input_tap.h"
#include "glow/modal.h"
#include "glow/stand_ins.h"
#include "glow/text.h"
#include "glow/window_identity.h"
#include "glow/x_errors.h"

namespace glow {

namespace {

int xGravity(GlowGravity gravity) {
    switch (gravity) {
    case GlowGravity::NorthEast:
        return NorthEastGravity;
    case GlowGravity::SouthWest:
        return SouthWestGravity;
    case GlowGravity::SouthEast:
        return SouthEastGravity;
    case GlowGravity::NorthWest:
        break;
    }
    return NorthWestGravity;
}

// Window number -> live object. Allocated once and never freed, so callbacks
// fired while the process exits never meet a destroyed map.
std::map<int, GlowWindow*>& registry() {
    static auto* windows = new std::map<int, GlowWindow*>;
    return *windows;
}

std::vector<GlowWindow*>& pendingDeletes() {
    static auto* pending = new std::vector<GlowWindow*>;
    return *pending;
}

// The one GL context every window draws with, and its owner: a GLUT window
// made by Glow::init, hidden at once and never closed, so the context, its
// display mode and the textures made in it last as long as the process,
// whichever windows come and go.
struct SharedContext {
    int ownerWindow = 0;
    unsigned displayMode = 0;
    Display* display = nullptr;
    GLXContext context = nullptr;
};
SharedContext shared;

// -iconic, taken from the command line before GLUT sees it: GLUT would give
// every window it creates an iconic start, the hidden owner included, and
// wait for each to be mapped, which a window manager does not do for an
// iconic window until the user restores it. The toolkit iconifies each window
// once it exists instead.
bool startIconic = false;

// Windows iconified at their creation that have not been shown since: the
// show that ends a window's construction (a palette's, once laid out) leaves
// them iconic, for the user to restore.
std::set<int>& iconicAtStart() {
    static auto* windows = new std::set<int>;
    return *windows;
}

// GLUT window number -> its X window (what GLUT makes current and swaps).
std::map<int, GLXDrawable>& xWindows() {
    static auto* windows = new std::map<int, GLXDrawable>;
    return *windows;
}

void forget(int windowNumber) {
    registry().erase(windowNumber);
    iconicAtStart().erase(windowNumber);
    const auto it = xWindows().find(windowNumber);
    if (it != xWindows().end()) {
        unwatchToolkitWindow(it->second);
        dropDrawable(it->second);
        xWindows().erase(it);
    }
}

void nothingToPaint() {}

// Whether a later pointer motion for this window already waits in the queue
// that GLUT reads. A drag superseded before the next paint changes nothing
// any frame shows; skipping it spares the handlers and a paint (a mouse
// sends a motion every few milliseconds).
bool laterMotionQueued(int windowNumber) {
    const auto it = xWindows().find(windowNumber);
    if (it == xWindows().end() || shared.display == nullptr ||
        XEventsQueued(shared.display, QueuedAlready) == 0)
        return false;
    struct Search {
        Window window;
        bool found;
    } search{it->second, false};
    // The predicate only looks: it never takes an event out of the queue.
    const auto look = [](Display*, XEvent* event, XPointer arg) -> Bool {
        auto* s = reinterpret_cast<Search*>(arg);
        if (event->type == MotionNotify && event->xmotion.window == s->window)
            s->found = true;
        return False;
    };
    XEvent unused;
    XCheckIfEvent(shared.display, &unused, look, reinterpret_cast<XPointer>(&search));
    return search.found;
}

int eventDepth = 0;
bool menusOpen = false;
// Set once the process is exiting: GLUT then fires the close callback of
// every open window, and none of them may run a hook any more.
bool exiting = false;
// Set while Glow::mainLoop runs: the loop ends once no toolkit window is left
// (the owner window never goes, so GLUT would not end it by itself).
bool inMainLoop = false;

void markExiting() {
    exiting = true;
}

} // namespace

GlowEventScope::GlowEventScope() {
    ++eventDepth;
}

GlowEventScope::~GlowEventScope() {
    if (--eventDepth > 0)
        return;
    // A deletion may queue further deletions; take the list until it stays empty.
    while (!pendingDeletes().empty()) {
        std::vector<GlowWindow*> batch;
        batch.swap(pendingDeletes());
        ++eventDepth;
        for (GlowWindow* w : batch)
            delete w;
        --eventDepth;
    }
    // After an event in a window whose buffers are not kept, the context
    // rests on the oldest window, the one that paints all the time: GLUT
    // moves the context back to the window current before each paint once
    // the paint is done, and Mesa would set up and free the other window's
    // buffers at every such move. A window with kept buffers stays current:
    // moving the context costs a bind each way, and the next of its events
    // then finds it current.
    if (!registry().empty() && !exiting) {
        const int home = registry().begin()->first;
        const int current = glutGetWindow();
        const auto it = xWindows().find(current);
        const bool kept = it != xWindows().end() && isDrawableKept(it->second);
        if (current != home && !kept)
            glutSetWindow(home);
    }
    if (inMainLoop && registry().empty())
        glutLeaveMainLoop();
}

GlowWindow* glowFindWindow(int windowNumber) {
    auto it = registry().find(windowNumber);
    return it == registry().end() ? nullptr : it->second;
}

void glowForEachWindow(const std::function<void(GlowWindow&)>& visit) {
    for (const auto& [number, window] : registry())
        visit(*window);
}

unsigned long glowNativeWindow(int windowNumber) {
    const GlowWindow* w = glowFindWindow(windowNumber);
    return w ? w->xWindow_ : 0;
}

// The GLUT callbacks: each finds its window by the current window number.
struct GlowDispatch {
    static GlowWindow* current() { return exiting ? nullptr : glowFindWindow(glutGetWindow()); }

    static void display() {
        GlowEventScope scope;
        GlowWindow* w = current();
        if (!w)
            return;
        // The state every paint starts from; the rest is the window's to set.
        glViewport(0, 0, w->width_, w->height_);
        w->onBeginPaint();
        w->onEndPaint();
        glFlush();
        if (w->doubleBuffered_)
            glutSwapBuffers();
        ++w->paints_;
    }
    static void reshape(int width, int height) {
        GlowEventScope scope;
        if (GlowWindow* w = current()) {
            w->width_ = width;
            w->height_ = height;
            if (GlowInputTap* tap = inputTap())
                tap->windowResized(*w, width, height);
            w->onReshape(width, height);
        }
    }
    static void mouse(int button, int state, int x, int y) {
        if (glowInputHeld())
            return;
        GlowEventScope scope;
        GlowWindow* w = current();
        if (!w || userInputHeld())
            return;
        if (GlowInputTap* tap = inputTap())
            tap->mouseButton(*w, button, state == GLUT_DOWN, x, y);
        int modifiers = glutGetModifiers();
        if (state == GLUT_DOWN)
            w->onMouseDown(button, x, y, modifiers);
        else
            w->onMouseUp(button, x, y, modifiers);
    }
    static void drag(int x, int y) {
        if (glowInputHeld())
            return;
        GlowEventScope scope;
        GlowWindow* w = current();
        if (!w || userInputHeld() || laterMotionQueued(w->number_))
            return;
        if (GlowInputTap* tap = inputTap())
            tap->mouseMotion(*w, x, y, true);
        w->onMouseDrag(x, y);
    }
    static void motion(int x, int y) {
        if (glowInputHeld())
            return;
        GlowEventScope scope;
        GlowWindow* w = current();
        if (!w || userInputHeld())
            return;
        if (GlowInputTap* tap = inputTap())
            tap->mouseMotion(*w, x, y, false);
        w->onMouseMotion(x, y);
    }
    static void keyboard(unsigned char key, int x, int y) {
        if (glowInputHeld())
            return;
        GlowEventScope scope;
        GlowWindow* w = current();
        if (w && !userInputHeld())
            w->onKeyboard(key, x, y, glutGetModifiers());
    }
    static void entry(int state) {
        if (glowInputHeld())
            return;
        GlowEventScope scope;
        GlowWindow* w = current();
        if (!w)
            return;
        if (state == GLUT_ENTERED)
            w->onMouseEnter();
        else
            w->onMouseExit();
    }
    static void menuStatus(int status, int x, int y) {
        GlowEventScope scope;
        menusOpen = status == GLUT_MENU_IN_USE;
        GlowWindow* w = current();
        if (w && (w->eventMask_ & Glow::menuEvents))
            w->onMenuStatus(menusOpen, x, y);
    }
    // Another client destroyed the window: as the window manager's close,
    // with a line that says so. GLUT does not know; it destroys the window
    // when the object goes, and the errors of that are expected.
    static void destroyedFromOutside(GlowWindow& w) {
        GlowEventScope scope;
        if (exiting)
            return;
        tellUser("the window \"" + w.title_ + "\" was destroyed by another program");
        forget(w.number_);
        if (GlowInputTap* tap = inputTap())
            tap->windowClosed(w);
        w.onClose();
    }
    // GLUT destroys the window itself after this returns: the object forgets
    // its window first, so that neither it nor a later deletion touches it.
    static void close() {
        GlowEventScope scope;
        GlowWindow* w = current();
        if (!w)
            return;
        forget(w->number_);
        w->glutAlive_ = false;
        if (GlowInputTap* tap = inputTap())
            tap->windowClosed(*w);
        w->onClose();
    }
};

namespace {

// Removes every "-iconic" from the arguments; true if there was one.
bool takeIconic(int& argc, char** argv) {
    bool found = false;
    int kept = 0;
    for (int i = 0; i < argc; ++i) {
        if (i > 0 && std::strcmp(argv[i], "-iconic") == 0)
            found = true;
        else
            argv[kept++] = argv[i];
    }
    for (int i = kept; i < argc; ++i)
        argv[i] = nullptr;
    argc = kept;
    return found;
}

// The smallest window GLUT makes; it is hidden before it is ever painted.
constexpr int ownerSize = 1;

// How often the toolkit looks for its windows destroyed by another client.
constexpr unsigned kGoneTurnMs = 50;

// GLUT's own -display option, or the environment's DISPLAY (null).
const char* displayName(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "-display") == 0)
            return argv[i + 1];
    return nullptr;
}

// GLUT ends the process itself when it cannot open the display; the toolkit
// tries first, so that the program decides.
void requireDisplay(int argc, char** argv) {
    const char* name = displayName(argc, argv);
    Display* display = XOpenDisplay(name);
    if (display == nullptr) {
        const std::string shown = XDisplayName(name);
        reportFailure(GlowFailure::NoDisplay, shown.empty()
                                                  ? "cannot open an X display: DISPLAY is not set"
                                                  : "cannot open the X display " + shown);
    }
    XCloseDisplay(display);
}

void closeGoneWindows(int) {
    for (const unsigned long xWindow : takeGoneWindows()) {
        for (const auto& [number, window] : registry()) {
            if (glowNativeWindow(number) == xWindow) {
                GlowDispatch::destroyedFromOutside(*window);
                break;
            }
        }
    }
    glutTimerFunc(kGoneTurnMs, closeGoneWindows, 0);
}

} // namespace

const unsigned Glow::defaultDisplayMode = GLUT_DOUBLE | GLUT_RGBA | GLUT_ALPHA | GLUT_DEPTH;

void Glow::init(int& argc, char** argv) {
    init(argc, argv, defaultDisplayMode);
}

void Glow::init(int& argc, char** argv, unsigned contextDisplayMode) {
    if (shared.ownerWindow != 0)
        throw std::logic_error("glow: Glow::init called twice");
    // Before GLUT starts, so that no window is made with the context at risk.
    requireStandIns();
    requireDisplay(argc, argv);
    startIconic = takeIconic(argc, argv);
    glutInit(&argc, argv);
    // Registered after glutInit, so it runs before GLUT's own exit handling.
    std::atexit(markExiting);
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_CONTINUE_EXECUTION);
    // Process-wide in GLUT: one handler serves every window's menus.
    glutMenuStatusFunc(GlowDispatch::menuStatus);

    glutInitDisplayMode(contextDisplayMode);
    glutInitWindowSize(ownerSize, ownerSize);
    glutInitWindowPosition(0, 0);
    shared.ownerWindow = glutCreateWindow("");
    // GLUT insists on a display callback for every window.
    glutDisplayFunc(nothingToPaint);
    glutHideWindow();
    shared.displayMode = contextDisplayMode;
    shared.display = glXGetCurrentDisplay();
    shared.context = glXGetCurrentContext();
    holdSharedContext(shared.context);
    installXErrorHandlers(shared.display);
    glutTimerFunc(kGoneTurnMs, closeGoneWindows, 0);
}

void Glow::mainLoop() {
    inMainLoop = true;
    if (!registry().empty())
        glutMainLoop();
}

void Glow::quit() {
    // GLUT closes the windows left as its loop ends: no hook runs any more.
    exiting = true;
    glutLeaveMainLoop();
}

bool Glow::menusInUse() {
    return menusOpen;
}

ScopedCurrentWindow::ScopedCurrentWindow(const GlowWindow& window)
    : ScopedCurrentWindow(window.windowNumber()) {}

ScopedCurrentWindow::ScopedCurrentWindow(int windowNumber) : saved_(glutGetWindow()) {
    if (windowNumber > 0 && windowNumber != saved_)
        glutSetWindow(windowNumber);
}

ScopedCurrentWindow::~ScopedCurrentWindow() {
    if (saved_ > 0 && saved_ != glutGetWindow())
        glutSetWindow(saved_);
}

GlowWindow::GlowWindow(const char* title, int x, int y, int width, int height, unsigned displayMode,
                       unsigned eventMask, GlowGravity gravity)
    : width_(width), height_(height), eventMask_(eventMask),
      doubleBuffered_((displayMode & GLUT_DOUBLE) != 0), title_(title) {
    if (shared.ownerWindow == 0)
        throw std::logic_error("glow: a window made before Glow::init");
    const unsigned unserved = displayMode & ~shared.displayMode;
    if (unserved != 0) {
        throw std::invalid_argument(
            "glow: window \"" + std::string(title) + "\" asks for GLUT display mode bits " +
            std::to_string(unserved) + " that the shared GL context (display mode " +
            std::to_string(shared.displayMode) + ", set by Glow::init) does not have");
    }
    glutInitWindowSize(width, height);
    glutInitWindowPosition(x, y);
    {
        // GLUT gives the new window the context current at its creation.
        ScopedCurrentWindow lender(shared.ownerWindow);
        glutInitDisplayMode(shared.displayMode);
        glutSetOption(GLUT_RENDERING_CONTEXT, GLUT_USE_CURRENT_CONTEXT);
        identifyNextWindow(xGravity(gravity));
        number_ = glutCreateWindow(latin1FromUtf8(title).c_str());
        identifyNewWindow();
        glutSetOption(GLUT_RENDERING_CONTEXT, GLUT_CREATE_NEW_CONTEXT);
        // Just made, the window is current by its own X window.
        xWindow_ = glXGetCurrentDrawable();
        xWindows()[number_] = xWindow_;
        watchToolkitWindow(xWindow_);
    }
    doubleBuffered_ = (shared.displayMode & GLUT_DOUBLE) != 0;
    // GLUT leaves a new window current; the guard above restored the lender.
    glutSetWindow(number_);
    holdSharedContext(shared.context);
    // Only the windows made before the event loop starts: a window the user
    // asks for later opens as usual.
    if (startIconic && !inMainLoop) {
        glutIconifyWindow();
        iconicAtStart().insert(number_);
    }
    registry()[number_] = this;

    glutDisplayFunc(GlowDispatch::display);
    glutReshapeFunc(GlowDispatch::reshape);
    glutCloseFunc(GlowDispatch::close);
    if (eventMask & Glow::mouseEvents)
        glutMouseFunc(GlowDispatch::mouse);
    if (eventMask & Glow::dragEvents)
        glutMotionFunc(GlowDispatch::drag);
    if (eventMask & Glow::motionEvents)
        glutPassiveMotionFunc(GlowDispatch::motion);
    if (eventMask & Glow::keyboardEvents)
        glutKeyboardFunc(GlowDispatch::keyboard);
    if (eventMask & Glow::entryEvents)
        glutEntryFunc(GlowDispatch::entry);
}

GlowWindow::~GlowWindow() {
    auto& pending = pendingDeletes();
    pending.erase(std::remove(pending.begin(), pending.end(), this), pending.end());
    auto it = registry().find(number_);
    if (it != registry().end() && it->second == this)
        forget(number_);
    // GLUT fires the close callback for this number later; the registry no
    // longer knows it, so the callback does nothing.
    if (glutAlive_ && !exiting)
        glutDestroyWindow(number_);
}

void GlowWindow::refresh() const {
    glutPostWindowRedisplay(number_);
}

void GlowWindow::move(int x, int y) {
    ScopedCurrentWindow guard(number_);
    glutPositionWindow(x, y);
}

int GlowWindow::screenX() const {
    ScopedCurrentWindow guard(number_);
    return glutGet(GLUT_WINDOW_X);
}

int GlowWindow::screenY() const {
    ScopedCurrentWindow guard(number_);
    return glutGet(GLUT_WINDOW_Y);
}

void GlowWindow::setTitle(const char* title) {
    title_ = title;
    ScopedCurrentWindow guard(number_);
    glutSetWindowTitle(latin1FromUtf8(title).c_str());
}

void GlowWindow::show() {
    ScopedCurrentWindow guard(number_);
    if (iconicAtStart().erase(number_) != 0)
        glutIconifyWindow();
    else
        glutShowWindow();
}

void GlowWindow::resize(int width, int height) {
    ScopedCurrentWindow guard(number_);
    glutReshapeWindow(width, height);
}

void GlowWindow::keepBuffers(bool keep) {
    const auto it = xWindows().find(number_);
    if (it == xWindows().end())
        return;
    if (keep)
        keepDrawable(shared.display, shared.context, it->second);
    else
        dropDrawable(it->second);
}

void GlowWindow::deleteLater() {
    if (deletePending_)
        return;
    deletePending_ = true;
    pendingDeletes().push_back(this);
}

void GlowWindow::onReshape(int, int) {}
void GlowWindow::onMouseDown(int, int, int, int) {}
void GlowWindow::onMouseUp(int, int, int, int) {}
void GlowWindow::onMouseMotion(int, int) {}
void GlowWindow::onMouseDrag(int, int) {}
void GlowWindow::onKeyboard(unsigned char, int, int, int) {}
void GlowWindow::onMouseEnter() {}
void GlowWindow::onMouseExit() {}
void GlowWindow::onMenuStatus(bool, int, int) {}

void GlowWindow::onClose() {
    endJobs();
    Glow::quit();
}

} // namespace glow
