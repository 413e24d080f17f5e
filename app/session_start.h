#pragma once
// Veldrune's session options, --record (with --overwrite), --replay,
// --texture-dir, --frames, --video, --fps, --size and --no-check, from the
// command line to a running recorder or replay.

#include <memory>
#include <string>

#include "app/session_driver.h"
#include "app/window_placement.h"
#include "record/render_memory.h"
#include "record/session.h"

class ClothWindow;

struct SessionPlan {
    std::string recordPath;
    std::string replayPath;
    std::string framesDir;
    std::string videoPath;
    int fps = 60;
    // Where a texture file gone from its recorded path is looked for by name.
    std::string textureDir;
    // --size WxH: frames rendered offscreen at this size; 0 when not given.
    int renderWidth = 0;
    int renderHeight = 0;
    // --record may replace an existing file.
    bool overwrite = false;
    // --no-check: a replay renders without comparing the frames' hashes.
    bool noCheck = false;
    // --quiet: no progress line.
    bool quiet = false;
    // The frames in flight and the workers writing them, fitted to memory.
    RenderPlan render;
    // Read and checked before any window opens.
    Session replay;
    std::string ffmpeg;
};

// Takes the session options out of the arguments (GLUT gets the rest),
// reads and checks a session to replay (finding moved texture files in
// --texture-dir), makes the frames' folder and finds ffmpeg for a video.
// False with a one-line message on any fault.
bool planSession(int& argc, char** argv, SessionPlan& plan, std::string& error);
// Once the toolkit has started: a replay opens the main window at the
// recorded size, and every size it records must fit the screen and the GL's
// viewport, and the frames it writes fit in memory (the plan's render is
// set). False with a one-line message when one does not.
bool placeForSession(SessionPlan& plan, WindowPlacement& placement, std::string& error);
// Starts recording or replaying in the window; null when the plan has
// neither. On failure `error` is set.
std::unique_ptr<SessionDriver> startSession(SessionPlan& plan, ClothWindow& window,
                                            std::string& error);
