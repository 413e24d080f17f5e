#pragma once

#include <functional>

namespace glow {

// Waits, on the event thread, until `finished` returns true: for a dialog
// program or a worker thread the program cannot go on without. Meanwhile our
// windows are to stay painted, input to them is held, and with `busyCursor`
// the pointer over them shows that the program is working.
void runModal(const std::function<bool()>& finished, bool busyCursor);

} // namespace glow
