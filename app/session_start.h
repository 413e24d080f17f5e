#pragma once
// Veldrune's session options, --record, --replay, --frames, --video and
// --fps, from the command line to a running recorder or replay.

#include <memory>
#include <string>

#include "app/session_driver.h"
#include "app/window_placement.h"
#include "record/session.h"

class ClothWindow;

struct SessionPlan {
    std::string recordPath;
    std::string replayPath;
    std::string framesDir;
    std::string videoPath;
    int fps = 60;
    // Read and checked before any window opens.
    Session replay;
    std::string ffmpeg;
};

// Takes the session options out of the arguments (GLUT gets the rest),
// reads and checks a session to replay, makes the frames' folder and finds
// ffmpeg for a video. False with a one-line message on any fault.
bool planSession(int& argc, char** argv, SessionPlan& plan, std::string& error);
// A replay opens the main window at the recorded size.
void placeForSession(const SessionPlan& plan, WindowPlacement& placement);
// Starts recording or replaying in the window; null when the plan has
// neither. On failure `error` is set.
std::unique_ptr<SessionDriver> startSession(SessionPlan& plan, ClothWindow& window,
                                            std::string& error);
