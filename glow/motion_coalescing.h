#pragma once
// Internal to the toolkit: a drag superseded before the next paint changes
// nothing any frame shows; skipping it spares the handlers and a paint (a
// mouse sends a motion every few milliseconds).

#include <X11/Xlib.h>

namespace glow {

// Whether a later pointer motion for this X window already waits in the
// queue that GLUT reads. Takes nothing out of the queue.
bool laterMotionQueued(Display* display, Window window);

} // namespace glow
