#pragma once
// Dialog programs of ours kept above the window they were opened from: the
// owner window, and the X transient-for hint set on their windows. Event
// thread only.

namespace glow {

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
