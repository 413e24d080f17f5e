#include "glow/menu_redraw.h"

#include "glow/x_errors.h"

namespace glow {

namespace {

struct MenuDrawable {
    GLXDrawable drawable = 0;
    int width = 0;
    int height = 0;
};
MenuDrawable lastMenu;

// The attributes of `drawable` if it is an X window; an X error (a pbuffer, a
// GLX window, a window gone) is caught here instead of ending the process.
bool windowAttributes(Display* display, GLXDrawable drawable, XWindowAttributes& attributes) {
    XErrorTrap trap(display);
    const Status ok = XGetWindowAttributes(display, drawable, &attributes);
    return ok != 0 && !trap.failed();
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
