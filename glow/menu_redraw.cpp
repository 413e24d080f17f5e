#include "glow/menu_redraw.h"

#include "glow/toolkit_state.h"
#include "glow/x_errors.h"

namespace glow {

namespace {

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
    GlowMenuRedraw& last = toolkit().menuRedraw;
    if (drawable == last.drawable && attributes.width == last.width &&
        attributes.height == last.height)
        return;
    last = {drawable, attributes.width, attributes.height};
    XClearArea(display, drawable, 0, 0, 0, 0, True);
}

} // namespace glow
