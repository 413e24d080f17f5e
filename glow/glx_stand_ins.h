#pragma once
// Internal to the toolkit: what window.cpp needs of the program's own GLX
// definitions (glx_stand_ins.cpp says what they do and what breaks them).

#include <GL/glx.h>

namespace glow {

// True when the dynamic linker resolves glXMakeContextCurrent, glXSwapBuffers
// and glXDestroyContext to this program's definitions, and libGL's own are
// there behind them. Otherwise `why` names the first that is not.
bool glxStandInsInEffect(const char** why);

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

} // namespace glow
