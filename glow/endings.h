#pragma once
// How a toolkit program ends when something outside it goes wrong: glow says
// what happened, the program decides the status. glow itself never ends the
// process, except by a signal that asked for it (below).

#include <string>

namespace glow {

enum class GlowFailure {
    NoDisplay,       // the X display could not be opened (Glow::init)
    StandInsMissing, // the program's own GLX and Xlib definitions are not in effect
    ServerLost,      // the connection to the X server broke
    ProtocolError,   // an X request failed that no part of the toolkit expects to fail
};

// The program's answer to a failure. `line` says what happened, one line,
// without a prefix. It is called on the thread that met the failure, for
// ServerLost and ProtocolError inside Xlib, whose lock GL may hold: it must
// end the process without exit handlers (std::_Exit), since GLUT's would wait
// on that lock, and make no X or GL call. It must not return.
using GlowFailureHandler = void (*)(GlowFailure failure, const std::string& line);
// Set before Glow::init. Without one, a failure prints its line and aborts.
void setFailureHandler(GlowFailureHandler handler);
[[noreturn]] void reportFailure(GlowFailure failure, const std::string& line);

// SIGTERM, SIGINT and SIGHUP end the program. The first kills the child
// programs registered below at once; then, at the event loop's next turn
// (on the event thread, so that no handler is cut off half way and no file
// line is left half written), `onSignal` runs: it may end the program in
// its own words, or leave it to the default, endBySignal. Whatever runs or
// hangs meanwhile (a worker, a pipe that takes nothing, exit handlers), the
// process ends by the signal a second after it came; a second signal ends it
// at once. SIGPIPE and SIGXFSZ are ignored, so that a write to a program that
// has gone or past a file-size limit fails with an error (EPIPE, EFBIG) that
// its writer reports. The program's one place that sets signal handlers;
// once, after Glow::init.
using GlowSignalHandler = void (*)(int signalNumber);
void installSignalHandlers(GlowSignalHandler onSignal);
// The signal that asked the program to end, or 0.
int endingSignal();
// Ends the process by that signal now (its default action, so that the
// parent sees the signal), with no exit handlers.
[[noreturn]] void endBySignal(int signalNumber);

// A program started for a job (a dialog), so that it ends with ours: ended
// jobs kill it, and so does a signal that ends ours. At most a few at a time.
void registerChildProgram(long processId);
void forgetChildProgram(long processId);

} // namespace glow
