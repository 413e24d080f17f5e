#pragma once
// Internal to the toolkit: a second drawing of a GLUT menu after a resize.

#include <GL/glx.h>

namespace glow {

// GLUT draws its menus with a GL context of its own, resizes a menu's window
// as it opens and draws it once. Under Mesa's software rasteriser that first
// picture after a resize comes out at the old size (measured: a 35 x 29
// picture in a 138 x 54 window, the rest stale or black) and stays until the
// pointer moves over another item; a second drawing is whole. Called after
// every buffer swap made with a context other than the toolkit's: when
// `drawable` is one of GLUT's menu windows (an X window that the window
// manager does not manage, override-redirect) and its size is new, an expose asks GLUT to draw it
// again. Any other drawable, a pbuffer or GLX window included, is left alone.
void redrawResizedMenu(Display* display, GLXDrawable drawable);

} // namespace glow
