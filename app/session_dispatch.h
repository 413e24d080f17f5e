#pragma once
// A recorded event of the user's input, applied to the running program the
// way the user's own reached it.

#include <string>

#include "record/session.h"

class ClothWindow;

// "line N: ", where the event stands in its session file.
std::string recordedAt(const SessionEvent& event);

// A pointer event through the main window's hooks, a widget's message
// through the widget (which then shows the recorded value, its window
// current as when the user works it), a force panel's close at once (so that
// the frame it came before does not see the panel). `version` is the
// session's: version 1 counts the texture menu's items from the first loaded
// file. False with the fault when the window, panel or item it names is not
// there. Any other kind of event is the replay's own and is refused.
bool dispatchRecordedInput(ClothWindow& window, const SessionEvent& event, int version,
                           std::string& fault);
