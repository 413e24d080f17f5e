#include "glow/window.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <vector>

#include "glow/dispatch.h"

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

int eventDepth = 0;
bool menusOpen = false;
// Set once the process is exiting: GLUT then fires the close callback of
// every open window, and none of them may run a hook any more.
bool exiting = false;

void markExiting() { exiting = true; }

}  // namespace

GlowEventScope::GlowEventScope() { ++eventDepth; }

GlowEventScope::~GlowEventScope() {
    if (--eventDepth > 0) return;
    // A deletion may queue further deletions; take the list until it stays empty.
    while (!pendingDeletes().empty()) {
        std::vector<GlowWindow*> batch;
        batch.swap(pendingDeletes());
        ++eventDepth;
        for (GlowWindow* w : batch) delete w;
        --eventDepth;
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
        if (!w) return;
        w->onBeginPaint();
        w->onEndPaint();
        glFlush();
        if (w->doubleBuffered_) glutSwapBuffers();
        ++w->paints_;
    }
    static void reshape(int width, int height) {
        GlowEventScope scope;
        if (GlowWindow* w = current()) {
            w->width_ = width;
            w->height_ = height;
            w->onReshape(width, height);
        }
    }
    static void mouse(int button, int state, int x, int y) {
        GlowEventScope scope;
        GlowWindow* w = current();
        if (!w) return;
        int modifiers = glutGetModifiers();
        if (state == GLUT_DOWN)
            w->onMouseDown(button, x, y, modifiers);
        else
            w->onMouseUp(button, x, y, modifiers);
    }
    static void drag(int x, int y) {
        GlowEventScope scope;
        if (GlowWindow* w = current()) w->onMouseDrag(x, y);
    }
    static void motion(int x, int y) {
        GlowEventScope scope;
        if (GlowWindow* w = current()) w->onMouseMotion(x, y);
    }
    static void keyboard(unsigned char key, int x, int y) {
        GlowEventScope scope;
        if (GlowWindow* w = current()) w->onKeyboard(key, x, y, glutGetModifiers());
    }
    static void entry(int state) {
        GlowEventScope scope;
        GlowWindow* w = current();
        if (!w) return;
        if (state == GLUT_ENTERED)
            w->onMouseEnter();
        else
            w->onMouseExit();
    }
    static void menuStatus(int status, int x, int y) {
        GlowEventScope scope;
        menusOpen = status == GLUT_MENU_IN_USE;
        GlowWindow* w = current();
        if (w && (w->eventMask_ & Glow::menuEvents)) w->onMenuStatus(menusOpen, x, y);
    }
    // GLUT destroys the window itself after this returns: the object forgets
    // its window first, so that neither it nor a later deletion touches it.
    static void close() {
        GlowEventScope scope;
        GlowWindow* w = current();
        if (!w) return;
        registry().erase(w->number_);
        w->glutAlive_ = false;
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

bool Glow::menusInUse() { return menusOpen; }

ScopedCurrentWindow::ScopedCurrentWindow(const GlowWindow& window)
    : ScopedCurrentWindow(window.windowNumber()) {}

ScopedCurrentWindow::ScopedCurrentWindow(int windowNumber) : saved_(glutGetWindow()) {
    if (windowNumber > 0 && windowNumber != saved_) glutSetWindow(windowNumber);
}

ScopedCurrentWindow::~ScopedCurrentWindow() {
    if (saved_ > 0 && saved_ != glutGetWindow()) glutSetWindow(saved_);
}

GlowWindow::GlowWindow(const char* title, int x, int y, int width, int height,
                       unsigned displayMode, unsigned eventMask)
    : width_(width),
      height_(height),
      eventMask_(eventMask),
      doubleBuffered_((displayMode & GLUT_DOUBLE) != 0) {
    glutInitWindowSize(width, height);
    glutInitWindowPosition(x, y);
    glutInitDisplayMode(displayMode);
    number_ = glutCreateWindow(title);
    registry()[number_] = this;

    glutDisplayFunc(GlowDispatch::display);
    glutReshapeFunc(GlowDispatch::reshape);
    glutCloseFunc(GlowDispatch::close);
    if (eventMask & Glow::mouseEvents) glutMouseFunc(GlowDispatch::mouse);
    if (eventMask & Glow::dragEvents) glutMotionFunc(GlowDispatch::drag);
    if (eventMask & Glow::motionEvents) glutPassiveMotionFunc(GlowDispatch::motion);
    if (eventMask & Glow::keyboardEvents) glutKeyboardFunc(GlowDispatch::keyboard);
    if (eventMask & Glow::entryEvents) glutEntryFunc(GlowDispatch::entry);
}

GlowWindow::~GlowWindow() {
    auto& pending = pendingDeletes();
    pending.erase(std::remove(pending.begin(), pending.end(), this), pending.end());
    auto it = registry().find(number_);
    if (it != registry().end() && it->second == this) registry().erase(it);
    // GLUT fires the close callback for this number later; the registry no
    // longer knows it, so the callback does nothing.
    if (glutAlive_ && !exiting) glutDestroyWindow(number_);
}

void GlowWindow::refresh() const { glutPostWindowRedisplay(number_); }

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
    if (deletePending_) return;
    deletePending_ = true;
    pendingDeletes().push_back(this);
}

void GlowWindow::onReshape(int width, int height) { glViewport(0, 0, width, height); }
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

}  // namespace glow
