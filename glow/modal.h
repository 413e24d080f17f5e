#pragma once

#include <functional>

namespace glow {

// Waits, on the event thread, until `finished` returns true: for a dialog
// program or a worker thread the program cannot go on without. `finished` is
// called between turns of GLUT's event loop, a few milliseconds apart at
// most.
//
// Meanwhile GLUT's loop keeps turning with input held: every window of ours
// gets its display events (the one that repaints itself every frame goes on
// doing so, exposed parts of the others are painted again at once) and its
// reshapes; pointer and keyboard events meant for our windows are dropped;
// a window manager's close requests wait and reach their windows, in order,
// after the wait. With `busyCursor` the pointer over our windows shows the
// busy cursor until the wait ends. Waits may nest. Without any window of
// ours (a test, a tool) it only waits.
void runModal(const std::function<bool()>& finished, bool busyCursor);

// The X window id of our window whose event is being handled, so that a
// dialog program can be kept above it (a transient of it); 0 when there is
// none.
unsigned long dialogOwnerWindow();

// Makes the mapped top-level windows of a child process (found by the
// _NET_WM_PID they carry) transients of `owner`, for dialog programs that
// take no parent window themselves: a window manager then keeps them above
// it. True once at least one was found and marked; false while the process
// has none on screen yet, or when there is no owner or no display.
bool keepAboveOwner(long processId, unsigned long owner);

} // namespace glow
