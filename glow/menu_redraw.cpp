#include "glow/menu_redraw.h"

namespace glow {

namespace {

struct MenuDrawable {
    GLXDrawable drawable = 0;
    int width = 0;
    int height = 0;
};
MenuDrawable lastMenu;

int trappedErrors = 0;
int countError(Display*, XErrorEvent*) {
    ++trappedErrors;
    return 0;
}

// The attributes of `drawable` if it is an X window; an X error (a pbuffer, a
// GLX window, a window gone) is caught here instead of ending the process.
bool windowAttributes(Display* display, GLXDrawable drawable, XWindowAttributes& attributes) {
    XSync(display, False);
    trappedErrors = 0;
    const auto previous = XSetErrorHandler(countError);
    const Status ok = XGetWindowAttributes(display, drawable, &attributes);
    XSync(display, False);
    XSetErrorHandler(previous);
    return ok != 0 && trappedErrors == 0;
}

} // namespace

void redrawResizedMenu(Display* display, GLXDrawable drawable) {
    XWindowAttributes attributes{};
    if (!windowAttributes(display, drawable, attributes) || !attributes.override_redirect)
        return;
    if (drawable == lastMenu.drawable && attributes.width == lastMenu.width &&
        attributes.height == lastMenu.height)
        return;
    lastMenu = {drawable, attributes.width, attributes.height};
    XClearArea(display, drawable, 0, 0, 0, 0, True);
}

} // namespace glow
