#pragma once
// Veldrune's session options (app/command_line_options.h), from the command
// line to a running recorder or replay.

#include <memory>
#include <string>

#include "app/session_driver.h"
#include "app/window_placement.h"
#include "record/session.h"
#include "record/session_options.h"

class ClothWindow;

struct SessionPlan {
    SessionOptions options;
    // Read and checked before any window opens.
    Session replay;
};

// Takes the session options out of the arguments (GLUT gets the rest),
// reads and checks a session to replay (finding moved texture files in
// --texture-dir), makes the frames' folder and finds ffmpeg for a video.
// False with a one-line message on any fault.
bool planSession(int& argc, char** argv, SessionPlan& plan, std::string& error);
// Once the toolkit has started: a replay opens the main window at the
// recorded size, and every size it records must fit the screen and the GL's
// viewport, and the frames it writes fit in memory (the options' workers
// and frames ahead are set, and whether progress is shown). False with a
// one-line message when one does not.
bool placeForSession(SessionPlan& plan, WindowPlacement& placement, std::string& error);
// The recorder or the replay the plan asks for, not yet started (the main
// window is made with its loadTextureWaits, then started); null when the
// plan has neither. A replay takes the plan's session.
std::unique_ptr<SessionDriver> makeSession(SessionPlan& plan);
