#pragma once
// Internal to the toolkit: what it needs of the program's own definitions of
// glXMakeContextCurrent, glXSwapBuffers, glXDestroyContext and XMapWindow
// (stand_ins.cpp says what they do and what breaks them). Event thread only:
// GLUT calls them there, and their state has no lock.

#include <GL/glx.h>

namespace glow {

// Checks that the dynamic linker resolves each of the four to this program's
// definition with the library's own behind it, and looks the library's up.
// On the first that is not so, reports the failure (StandInsMissing). Glow::init calls it before
// GLUT starts.
void requireStandIns();

// The toolkit's shared context: freeglut's destruction of it with each window
// is counted, and libGL destroys it only when the count given here is used
// up. One count per GLUT window made with it, owner included.
void holdSharedContext(GLXContext context);
bool isSharedContext(GLXContext context);

// Keeps the buffers of the X window `xWindow` between paints: a GLX window
// over it (made with `context`'s frame-buffer configuration) stands in for it
// whenever GLUT makes it current or swaps it. False if GLX refused.
bool keepDrawable(Display* display, GLXContext context, GLXDrawable xWindow);
// Drops what keepDrawable made, before the X window is destroyed or when its
// buffers are no longer worth their memory. If it is current, the context
// moves to the X window first (Mesa would free a current drawable's buffers
// under the context).
void dropDrawable(GLXDrawable xWindow);
bool isDrawableKept(GLXDrawable xWindow);

// The program's XMapWindow hands every window it maps to window_identity.cpp
// here: the one identifyNextWindow announced takes the identity.
void identifyMappedWindow(Display* display, Window window);

} // namespace glow
