// The toolkit's start (Glow::init: GLUT, the one GL context on its hidden
// owner window, the X error handlers) and its event loop.

#include <GL/freeglut.h>
#include <GL/glx.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "glow/dispatch.h"
#include "glow/endings.h"
#include "glow/font.h"
#include "glow/iconic_start.h"
#include "glow/keys.h"
#include "glow/stand_ins.h"
#include "glow/toolkit.h"
#include "glow/toolkit_state.h"
#include "glow/window.h"
#include "glow/x_errors.h"

namespace glow {

namespace {

// The smallest window GLUT makes; it is hidden before it is ever painted.
constexpr int ownerSize = 1;

void nothingToPaint() {}

void markExiting() {
    toolkit().windows.exiting = true;
}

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

} // namespace

const unsigned Glow::defaultDisplayMode = GLUT_DOUBLE | GLUT_RGBA | GLUT_ALPHA | GLUT_DEPTH;

void Glow::init(int& argc, char** argv) {
    init(argc, argv, defaultDisplayMode);
}

void Glow::init(int& argc, char** argv, unsigned contextDisplayMode) {
    GlowSharedContext& shared = toolkit().shared;
    if (shared.ownerWindow != 0)
        throw std::logic_error("glow: Glow::init called twice");
    loadFontsAhead();
    // Before GLUT starts, so that no window is made with the context at risk.
    requireStandIns();
    requireDisplay(argc, argv);
    takeIconicOption(argc, argv);
    glutInit(&argc, argv);
    // Registered after glutInit, so it runs before GLUT's own exit handling.
    std::atexit(markExiting);
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_CONTINUE_EXECUTION);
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
    bindBackTab(shared.display);
    installXErrorHandlers(shared.display);
    GlowDispatch::watchGoneWindows();
}

void Glow::mainLoop() {
    toolkit().windows.inMainLoop = true;
    if (!toolkit().windows.registry.empty())
        glutMainLoop();
}

void Glow::quit() {
    // GLUT closes the windows left as its loop ends: no hook runs any more.
    toolkit().windows.exiting = true;
    glutLeaveMainLoop();
}

bool Glow::menusInUse() {
    return toolkit().windows.menusOpen;
}

void GlowWindow::keepBuffers(bool keep) {
    if (keep)
        keepDrawable(toolkit().shared.display, toolkit().shared.context, xWindow_);
    else
        dropDrawable(xWindow_);
}

} // namespace glow
