#include "glow/dispatch.h"

#include <GL/freeglut.h>

#include <string>
#include <vector>

#include "base/message.h"
#include "glow/iconic_start.h"
#include "glow/input_tap.h"
#include "glow/motion_coalescing.h"
#include "glow/stand_ins.h"
#include "glow/toolkit_state.h"
#include "glow/window.h"
#include "glow/x_errors.h"

namespace glow {

namespace {

// How often the toolkit looks for its windows destroyed by another client.
constexpr unsigned kGoneTurnMs = 50;

GlowWindows& windows() {
    return toolkit().windows;
}

} // namespace

GlowEventScope::GlowEventScope() {
    ++windows().eventDepth;
}

GlowEventScope::~GlowEventScope() {
    GlowWindows& ws = windows();
    if (--ws.eventDepth > 0)
        return;
    // A deletion may queue further deletions; take the list until it stays empty.
    while (!ws.pendingDeletes.empty()) {
        std::vector<GlowWindow*> batch;
        batch.swap(ws.pendingDeletes);
        ++ws.eventDepth;
        for (GlowWindow* w : batch)
            delete w;
        --ws.eventDepth;
    }
    // After an event in a window whose buffers are not kept, the context
    // rests on the oldest window, the one that paints all the time: GLUT
    // moves the context back to the window current before each paint once
    // the paint is done, and Mesa would set up and free the other window's
    // buffers at every such move. A window with kept buffers stays current:
    // moving the context costs a bind each way, and the next of its events
    // then finds it current.
    if (!ws.registry.empty() && !ws.exiting) {
        const int home = ws.registry.begin()->first;
        const int current = glutGetWindow();
        const unsigned long xWindow = glowNativeWindow(current);
        const bool kept = xWindow != 0 && isDrawableKept(xWindow);
        if (current != home && !kept)
            glutSetWindow(home);
    }
    if (ws.inMainLoop && ws.registry.empty())
        glutLeaveMainLoop();
}

GlowWindow* glowFindWindow(int windowNumber) {
    const auto& registry = windows().registry;
    const auto it = registry.find(windowNumber);
    return it == registry.end() ? nullptr : it->second;
}

void glowForEachWindow(const std::function<void(GlowWindow&)>& visit) {
    for (const auto& [number, window] : windows().registry)
        visit(*window);
}

unsigned long glowNativeWindow(int windowNumber) {
    const GlowWindow* w = glowFindWindow(windowNumber);
    return w ? w->xWindow_ : 0;
}

void GlowDispatch::setCallbacks(unsigned eventMask) {
    glutDisplayFunc(display);
    glutReshapeFunc(reshape);
    glutCloseFunc(close);
    if (eventMask & Glow::mouseEvents)
        glutMouseFunc(mouse);
    if (eventMask & Glow::dragEvents)
        glutMotionFunc(drag);
    if (eventMask & Glow::motionEvents)
        glutPassiveMotionFunc(motion);
    if (eventMask & Glow::keyboardEvents) {
        glutKeyboardFunc(keyboard);
        glutSpecialFunc(special);
    }
    if (eventMask & Glow::entryEvents)
        glutEntryFunc(entry);
}

void GlowDispatch::forget(GlowWindow& w) {
    windows().registry.erase(w.number_);
    forgetIconic(w.number_);
    unwatchToolkitWindow(w.xWindow_);
    dropDrawable(w.xWindow_);
}

GlowWindow* GlowDispatch::current() {
    return windows().exiting ? nullptr : glowFindWindow(glutGetWindow());
}

void GlowDispatch::display() {
    GlowEventScope scope;
    GlowWindow* w = current();
    if (!w)
        return;
    w->paint();
}

void GlowDispatch::reshape(int width, int height) {
    GlowEventScope scope;
    if (GlowWindow* w = current()) {
        w->width_ = width;
        w->height_ = height;
        if (GlowInputTap* tap = inputTap())
            tap->windowResized(*w, width, height);
        w->onReshape(width, height);
    }
}

// Input from the user, pointer or keys: dropped while a job holds it, and
// handed to the window it came to.
template <class Hook> void GlowDispatch::userInput(const Hook& hook) {
    if (inputHeld())
        return;
    GlowEventScope scope;
    if (GlowWindow* w = current())
        hook(*w);
}

void GlowDispatch::mouse(int button, int state, int x, int y) {
    userInput([&](GlowWindow& w) {
        if (GlowInputTap* tap = inputTap())
            tap->mouseButton(w, button, state == GLUT_DOWN, x, y);
        const int modifiers = glutGetModifiers();
        if (state == GLUT_DOWN)
            w.onMouseDown(button, x, y, modifiers);
        else
            w.onMouseUp(button, x, y, modifiers);
    });
}

void GlowDispatch::drag(int x, int y) {
    userInput([&](GlowWindow& w) {
        if (laterMotionQueued(toolkit().shared.display, w.xWindow_))
            return;
        if (GlowInputTap* tap = inputTap())
            tap->mouseMotion(w, x, y, true);
        w.onMouseDrag(x, y);
    });
}

void GlowDispatch::motion(int x, int y) {
    userInput([&](GlowWindow& w) {
        if (GlowInputTap* tap = inputTap())
            tap->mouseMotion(w, x, y, false);
        w.onMouseMotion(x, y);
    });
}

void GlowDispatch::keyboard(unsigned char k, int x, int y) {
    userInput([&](GlowWindow& w) { w.onKeyboard(k, x, y, glutGetModifiers()); });
}

void GlowDispatch::special(int k, int x, int y) {
    userInput([&](GlowWindow& w) { w.onSpecialKey(k, x, y, glutGetModifiers()); });
}

void GlowDispatch::entry(int state) {
    userInput([&](GlowWindow& w) {
        if (state == GLUT_ENTERED)
            w.onMouseEnter();
        else
            w.onMouseExit();
    });
}

void GlowDispatch::menuStatus(int status, int x, int y) {
    GlowEventScope scope;
    windows().menusOpen = status == GLUT_MENU_IN_USE;
    GlowWindow* w = current();
    if (w && (w->eventMask_ & Glow::menuEvents))
        w->onMenuStatus(windows().menusOpen, x, y);
}

// GLUT destroys the window itself after this returns: the object forgets its
// window first, so that neither it nor a later deletion touches it.
void GlowDispatch::close() {
    GlowEventScope scope;
    GlowWindow* w = current();
    if (!w)
        return;
    forget(*w);
    w->glutAlive_ = false;
    if (GlowInputTap* tap = inputTap())
        tap->windowClosed(*w);
    w->onClose();
}

void GlowDispatch::watchGoneWindows() {
    glutTimerFunc(kGoneTurnMs, closeGoneWindows, 0);
}

void GlowDispatch::closeGoneWindows(int) {
    for (const unsigned long xWindow : takeGoneWindows()) {
        for (const auto& [number, window] : windows().registry) {
            if (window->xWindow_ == xWindow) {
                destroyedFromOutside(*window);
                break;
            }
        }
    }
    watchGoneWindows();
}

// Another client destroyed the window: as the window manager's close, with a
// line that says so. GLUT does not know; it destroys the window when the
// object goes, and the errors of that are expected (x_errors.h).
void GlowDispatch::destroyedFromOutside(GlowWindow& w) {
    GlowEventScope scope;
    if (windows().exiting)
        return;
    tellUser("the window \"" + w.title_ + "\" was destroyed by another program");
    forget(w);
    if (GlowInputTap* tap = inputTap())
        tap->windowClosed(w);
    w.onClose();
}

} // namespace glow
