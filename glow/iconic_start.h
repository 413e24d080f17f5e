#pragma once
// Internal to the toolkit: -iconic. Taken from the command line before GLUT
// sees it: GLUT would give every window it creates an iconic start, the
// hidden owner included, and wait for each to be mapped, which a window
// manager does not do for an iconic window until the user restores it. The
// toolkit iconifies each window made before the event loop once it exists
// instead, and the show that ends a window's construction (a palette's, once
// laid out) leaves it iconic, for the user to restore. Event thread only.

namespace glow {

// Removes every "-iconic" from the arguments and remembers whether there was one.
void takeIconicOption(int& argc, char** argv);
// For the new window, current: iconified at once when the start is iconic
// and the event loop has not begun.
void startIconicIfAsked(int windowNumber);
// The window's show: true when it is to stay an icon (its first show after
// an iconic start).
bool showStaysIconic(int windowNumber);
void forgetIconic(int windowNumber);

} // namespace glow
