/*
 * Creates, paints and destroys GLUT windows that draw with one shared GL context. The constructor
 * borrows that context from the hidden owner window and registers the object under its GLUT
 * number, by which events find it; the destructor takes it out again. GLUT's calls for position,
 * size, title and showing act on the current window, so the methods first switch to their own
 * through ScopedCurrentWindow, which puts the previous one back.
 */
#include "glow/window.h"

#include <GL/freeglut.h>
#include <GL/glx.h>

#include <stdexcept>
#include <string>

#include "glow/dispatch.h"
#include "glow/font.h"
#include "glow/iconic_start.h"
#include "glow/modal.h"
#include "glow/stand_ins.h"
#include "glow/text.h"
#include "glow/toolkit_state.h"
#include "glow/window_hints.h"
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
    // NorthWest shares this return with any value outside the enum.
    return NorthWestGravity;
}

GlowWindows& windows() {
    return toolkit().windows;
}

} // namespace

ScopedCurrentWindow::ScopedCurrentWindow(const GlowWindow& window)
    : ScopedCurrentWindow(window.windowNumber()) {}

ScopedCurrentWindow::ScopedCurrentWindow(int windowNumber) : saved_(glutGetWindow()) {
    if (windowNumber > 0 && windowNumber != saved_)
        glutSetWindow(windowNumber);
}

ScopedCurrentWindow::~ScopedCurrentWindow() {
    // Compares with the window current now, not the one set above, so a switch made inside the
    // scope is undone too. With no window current before (0), there is nothing to restore.
    if (saved_ > 0 && saved_ != glutGetWindow())
        glutSetWindow(saved_);
}

GlowWindow::GlowWindow(const char* title, int x, int y, int width, int height, unsigned displayMode,
                       unsigned eventMask, GlowGravity gravity, GlowWindowKind kind)
    : width_(width), height_(height), eventMask_(eventMask),
      doubleBuffered_((displayMode & GLUT_DOUBLE) != 0), title_(title) {
    const GlowSharedContext& shared = toolkit().shared;
    if (shared.ownerWindow == 0)
        throw std::logic_error("glow: a window made before Glow::init");
    // The bits asked for that the context lacks: GLUT_DOUBLE | GLUT_DEPTH (2 | 16 = 18) against a
    // context with GLUT_DOUBLE alone gives 18 & ~2 = 16, and the window is refused.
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
        // Must come before glutCreateWindow, which maps the window itself: gravity and kind have
        // to be known by that map.
        identifyNextWindow(xGravity(gravity), kind == GlowWindowKind::popupMenu);
        number_ = glutCreateWindow(latin1FromUtf8(title).c_str());
        identifyNewWindow();
        // The option is global to GLUT, so it is put back for windows created elsewhere.
        glutSetOption(GLUT_RENDERING_CONTEXT, GLUT_CREATE_NEW_CONTEXT);
        // Just made, the window is current by its own X window.
        xWindow_ = glXGetCurrentDrawable();
        watchToolkitWindow(xWindow_);
        setUtf8Title(xWindow_, title);
    }
    // Replaces the value taken from the request: the window was made with the context's mode, and
    // paint() must swap whenever that is double-buffered.
    doubleBuffered_ = (shared.displayMode & GLUT_DOUBLE) != 0;
    // GLUT leaves a new window current; the guard above restored the lender.
    glutSetWindow(number_);
    holdSharedContext(shared.context);
    startIconicIfAsked(number_);
    // Entered before the callbacks are set, since they look the object up by number.
    windows().registry[number_] = this;
    GlowDispatch::setCallbacks(eventMask);
}

GlowWindow::~GlowWindow() {
    // A window deleted directly after deleteLater() must leave the queue, or it would be deleted
    // twice.
    std::erase(windows().pendingDeletes, this);
    if (glowFindWindow(number_) == this)
        GlowDispatch::forget(*this);
    // GLUT fires the close callback for this number later; the registry no
    // longer knows it, so the callback does nothing.
    if (glutAlive_ && !windows().exiting)
        glutDestroyWindow(number_);
}

void GlowWindow::paint() {
    // The state every paint starts from; the rest is the window's to set.
    glViewport(0, 0, width_, height_);
    onBeginPaint();
    onEndPaint();
    glFlush();
    if (doubleBuffered_)
        glutSwapBuffers();
    // Counted last, so a paint hook that reads paintCount() does not see its own paint.
    ++paints_;
}

void GlowWindow::paintNow() {
    // Declared first and so ended last: when this is the outermost scope, queued windows are
    // deleted only after paint() has returned and the previous window is current again.
    GlowEventScope scope;
    const ScopedCurrentWindow current(*this);
    paint();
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
    setUtf8Title(xWindow_, title);
}

void GlowWindow::show() {
    ScopedCurrentWindow guard(number_);
    if (showStaysIconic(number_))
        glutIconifyWindow();
    else
        glutShowWindow();
}

void GlowWindow::resize(int width, int height) {
    ScopedCurrentWindow guard(number_);
    glutReshapeWindow(width, height);
}

void GlowWindow::ownLaterWindows() const {
    makeLaterWindowsUtilitiesOf(xWindow_);
}

void GlowWindow::deleteLater() {
    // Queues the object once however often it is called; a second entry would mean a second
    // delete.
    if (deletePending_)
        return;
    deletePending_ = true;
    windows().pendingDeletes.push_back(this);
}

void GlowWindow::onReshape(int, int) {}
void GlowWindow::onMouseDown(int, int, int, int) {}
void GlowWindow::onMouseUp(int, int, int, int) {}
void GlowWindow::onMouseMotion(int, int) {}
void GlowWindow::onMouseDrag(int, int) {}
void GlowWindow::onKeyboard(unsigned char, int, int, int) {}
void GlowWindow::onSpecialKey(int, int, int, int) {}
void GlowWindow::onMouseEnter() {}
void GlowWindow::onMouseExit() {}
void GlowWindow::onMenuStatus(bool, int, int) {}

// An override replaces both steps, so a window that has its own can close without ending the
// running jobs.
void GlowWindow::onClose() {
    endJobs();
    Glow::quit();
}

} // namespace glow
