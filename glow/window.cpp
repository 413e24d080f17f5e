#include "glow/window.h"

#include <GL/freeglut.h>
#include <GL/glx.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <vector>

#include "glow/dispatch.h"
#include "glow/input_tap.h"

namespace glow {

namespace {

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

// Every window in the registry draws with one GL context: the first window
// made it, and each later one borrowed it from a window in the registry, with
// the display mode it was made for (a context draws only into windows of a
// matching visual). Once the registry is empty the next window makes a new
// context.
unsigned sharedDisplayMode = 0;

// Context -> GLUT windows made with it that GLUT has not destroyed yet.
std::map<GLXContext, int>& contextHolders() {
    static auto* holders = new std::map<GLXContext, int>;
    return *holders;
}

template <class F> F realGlx(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// libGL's glXMakeContextCurrent, behind this file's own definition below.
Bool realMakeContextCurrent(Display* display, GLXDrawable draw, GLXDrawable read,
                            GLXContext context) {
    using MakeCurrent = Bool (*)(Display*, GLXDrawable, GLXDrawable, GLXContext);
    static const auto makeCurrent = realGlx<MakeCurrent>("glXMakeContextCurrent");
    return makeCurrent(display, draw, read, context);
}

// Mesa frees the buffers of a window the moment the context leaves it, when
// GLUT made it current by its X window, and sets them up again when the
// context comes back: tens of milliseconds for a 640 x 480 window, so every
// paint of a palette would stall the main window. Buffers of a GLX window
// (glXCreateWindow over the X window) stay until it is destroyed. The window
// that made the context, the one that paints all the time, is drawn through
// one; the others, small and seldom painted, keep no buffers while the
// context is elsewhere.
struct KeptDrawable {
    Display* display = nullptr;
    GLXDrawable xWindow = 0;
    GLXWindow glxWindow = 0;
    int windowNumber = 0;
};
KeptDrawable kept;

GLXDrawable keptOr(Display* display, GLXDrawable drawable) {
    return kept.glxWindow != 0 && display == kept.display && drawable == kept.xWindow
               ? kept.glxWindow
               : drawable;
}

// The window just created is current, with the context it made.
void keepDrawable(int windowNumber) {
    Display* display = glXGetCurrentDisplay();
    GLXContext context = glXGetCurrentContext();
    int id = 0;
    if (display == nullptr || context == nullptr ||
        glXQueryContext(display, context, GLX_FBCONFIG_ID, &id) != Success)
        return;
    const int attributes[] = {GLX_FBCONFIG_ID, id, None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), attributes, &count);
    if (configs == nullptr)
        return;
    if (count > 0) {
        const GLXDrawable xWindow = glXGetCurrentDrawable();
        kept = {display, xWindow, glXCreateWindow(display, configs[0], xWindow, nullptr),
                windowNumber};
    }
    XFree(configs);
}

// Before GLUT destroys the window. Mesa would free a current GLX window's
// buffers under the context, so the context moves to the X window first.
void releaseDrawable(int windowNumber) {
    if (kept.glxWindow == 0 || kept.windowNumber != windowNumber)
        return;
    const KeptDrawable gone = kept;
    kept = {};
    if (glXGetCurrentDrawable() == gone.glxWindow) {
        realMakeContextCurrent(gone.display, gone.xWindow, gone.xWindow, glXGetCurrentContext());
    }
    glXDestroyWindow(gone.display, gone.glxWindow);
}

// GLUT draws its menus with a GL context of its own, resizes a menu's window
// as it opens and draws it once. Under Mesa's software rasteriser that first
// picture after a resize comes out at the old size (measured: a 35 x 29
// picture in a 138 x 54 window, the rest stale or black) and stays until the
// pointer moves over another item; a second drawing is whole. So after a
// menu's first swap at a new size an expose asks GLUT to draw it again.
struct MenuDrawable {
    GLXDrawable drawable = 0;
    unsigned width = 0;
    unsigned height = 0;
};
MenuDrawable lastMenu;

void redrawResizedMenu(Display* display, GLXDrawable drawable) {
    Window root = 0;
    int x = 0;
    int y = 0;
    unsigned width = 0;
    unsigned height = 0;
    unsigned border = 0;
    unsigned depth = 0;
    if (!XGetGeometry(display, drawable, &root, &x, &y, &width, &height, &border, &depth))
        return;
    if (drawable == lastMenu.drawable && width == lastMenu.width && height == lastMenu.height)
        return;
    lastMenu = {drawable, width, height};
    XClearArea(display, drawable, 0, 0, 0, 0, True);
}

void forget(int windowNumber) {
    registry().erase(windowNumber);
    releaseDrawable(windowNumber);
}

int eventDepth = 0;
bool menusOpen = false;
// Set once the process is exiting: GLUT then fires the close callback of
// every open window, and none of them may run a hook any more.
bool exiting = false;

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
    // Between events the context rests on the oldest window, the one that
    // paints all the time: moving the context to another window makes the
    // driver set up that window's buffers again (Mesa frees a window's
    // buffers when the context leaves it), and GLUT moves it back to the
    // window current before each paint once the paint is done.
    if (!registry().empty() && !exiting) {
        const int home = registry().begin()->first;
        if (glutGetWindow() != home)
            glutSetWindow(home);
    }
}

GlowWindow* glowFindWindow(int windowNumber) {
    auto it = registry().find(windowNumber);
    return it == registry().end() ? nullptr : it->second;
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
        GlowEventScope scope;
        GlowWindow* w = current();
        if (!w || userInputHeld())
            return;
        if (GlowInputTap* tap = inputTap())
            tap->mouseMotion(*w, x, y, true);
        w->onMouseDrag(x, y);
    }
    static void motion(int x, int y) {
        GlowEventScope scope;
        GlowWindow* w = current();
        if (!w || userInputHeld())
            return;
        if (GlowInputTap* tap = inputTap())
            tap->mouseMotion(*w, x, y, false);
        w->onMouseMotion(x, y);
    }
    static void keyboard(unsigned char key, int x, int y) {
        GlowEventScope scope;
        GlowWindow* w = current();
        if (w && !userInputHeld())
            w->onKeyboard(key, x, y, glutGetModifiers());
    }
    static void entry(int state) {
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

void Glow::init(int& argc, char** argv) {
    glutInit(&argc, argv);
    // Registered after glutInit, so it runs before GLUT's own exit handling.
    std::atexit(markExiting);
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_CONTINUE_EXECUTION);
    // Process-wide in GLUT: one handler serves every window's menus.
    glutMenuStatusFunc(GlowDispatch::menuStatus);
}

void Glow::mainLoop() {
    glutMainLoop();
    // GLUT returns once the last window has gone.
    std::exit(0);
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
                       unsigned eventMask)
    : width_(width), height_(height), eventMask_(eventMask),
      doubleBuffered_((displayMode & GLUT_DOUBLE) != 0) {
    glutInitWindowSize(width, height);
    glutInitWindowPosition(x, y);
    if (registry().empty()) {
        sharedDisplayMode = displayMode;
        glutInitDisplayMode(displayMode);
        number_ = glutCreateWindow(title);
        keepDrawable(number_);
    } else {
        // GLUT gives the new window the context current at its creation.
        ScopedCurrentWindow lender(registry().begin()->first);
        glutInitDisplayMode(sharedDisplayMode);
        glutSetOption(GLUT_RENDERING_CONTEXT, GLUT_USE_CURRENT_CONTEXT);
        number_ = glutCreateWindow(title);
        glutSetOption(GLUT_RENDERING_CONTEXT, GLUT_CREATE_NEW_CONTEXT);
        doubleBuffered_ = (sharedDisplayMode & GLUT_DOUBLE) != 0;
    }
    // GLUT leaves a new window current; the guard above restored the lender.
    glutSetWindow(number_);
    ++contextHolders()[glXGetCurrentContext()];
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

void GlowWindow::setTitle(const char* title) {
    ScopedCurrentWindow guard(number_);
    glutSetWindowTitle(title);
}

void GlowWindow::show() {
    ScopedCurrentWindow guard(number_);
    glutShowWindow();
}

void GlowWindow::resize(int width, int height) {
    ScopedCurrentWindow guard(number_);
    glutReshapeWindow(width, height);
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
    std::exit(0);
}

} // namespace glow

// GLUT makes windows current and swaps their buffers by their X windows; the
// window that made the context goes through its GLX window instead.
extern "C" Bool glXMakeContextCurrent(Display* display, GLXDrawable draw, GLXDrawable read,
                                      GLXContext context) {
    return glow::realMakeContextCurrent(display, glow::keptOr(display, draw),
                                        glow::keptOr(display, read), context);
}

extern "C" void glXSwapBuffers(Display* display, GLXDrawable drawable) {
    using Swap = void (*)(Display*, GLXDrawable);
    static const auto swap = glow::realGlx<Swap>("glXSwapBuffers");
    swap(display, glow::keptOr(display, drawable));
    if (glow::contextHolders().count(glXGetCurrentContext()) == 0)
        glow::redrawResizedMenu(display, drawable);
}

// freeglut destroys a window's GL context with the window, even a context the
// window borrowed (GLUT_USE_CURRENT_CONTEXT) that other windows still draw
// with, and once for every such window; the X server then forgets the
// context, and a window made afterwards fails its first buffer swap (X error
// BadMatch, the process exits). This definition comes before libGL's in the
// dynamic linker's search, so freeglut's calls land here: a context the
// toolkit's windows share is destroyed by libGL at the last of them, when
// GLUT destroys the last window that draws with it. Other contexts pass
// straight through.
extern "C" void glXDestroyContext(Display* display, GLXContext context) {
    auto& holders = glow::contextHolders();
    const auto it = holders.find(context);
    if (it != holders.end()) {
        if (--it->second > 0)
            return;
        holders.erase(it);
    }
    using Destroy = void (*)(Display*, GLXContext);
    static const auto destroy = glow::realGlx<Destroy>("glXDestroyContext");
    if (destroy)
        destroy(display, context);
}
