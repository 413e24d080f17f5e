#pragma once
// Every status Veldrune ends with, in one place. GLUT itself ends with 1
// when it cannot start (no display, for instance).

#include <cstdlib>

enum class ExitStatus : int {
    // The user closed the program, or a replay matched every frame.
    Ok = 0,
    // A replay's frame differed from the recording's.
    Diverged = 1,
    // Input refused before anything ran: the command line, the environment,
    // a session file, an output path, a missing program.
    Refused = 2,
    // A replay (or its render) ended before its last frame: a window was
    // closed or a signal came.
    Interrupted = 3,
    // A replay's frames or video could not be written (a full disk, a file
    // size limit, ffmpeg's error); nothing is left at the video's path.
    OutputFailed = 8,
};

[[noreturn]] inline void exitWith(ExitStatus status) {
    std::exit(static_cast<int>(status));
}
