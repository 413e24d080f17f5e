#pragma once
// Every status Veldrune ends with, in one place, each with one meaning. A
// signal (SIGTERM, SIGINT, SIGHUP) ends it by that signal: 128 + its number
// to a shell.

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
    // The connection to the X server was lost.
    ServerLost = 4,
    // An X request failed that the program does not expect to fail.
    XProtocolError = 5,
    // The X display could not be opened.
    NoDisplay = 6,
    // The program was built so that its windows cannot work (the toolkit's
    // own GLX definitions hidden from the dynamic linker).
    BrokenBuild = 7,
    // A replay's frames or video could not be written (a full disk, a file
    // size limit, ffmpeg's error); nothing is left at the video's path.
    OutputFailed = 8,
};

[[noreturn]] inline void exitWith(ExitStatus status) {
    std::exit(static_cast<int>(status));
}
