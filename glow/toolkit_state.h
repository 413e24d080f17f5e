#pragma once
// Internal to the toolkit: every process-wide variable of glow, in one
// struct with one owner (toolkit()). Event thread only (GLUT's, where every
// callback, hook and job runs), except the fields marked for signal handlers,
// which are lock-free atomics.

#include <X11/Xlib.h>
#include <semaphore.h>

#include <array>
#include <atomic>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "glow/endings.h"

namespace glow {

struct GlowSignals {
    // Signal handlers and the watchdog thread: the signal that asked the
    // program to end (0: none yet), our child programs by process id (0: a
    // free place), and the watchdog's wake-up.
    std::atomic<int> pending{0};
    std::array<std::atomic<long>, 8> children{};
    sem_t wake{};
    // Event thread.
    GlowSignalHandler onSignal = nullptr;
    bool handlerRan = false;
};
static_assert(std::atomic<long>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

struct GlowXErrors {
    Display* display = nullptr; // GLUT's connection
    Display* watch = nullptr;   // ours, told of every toolkit window's destruction
    int glxErrorBase = 0;
    // Major opcode -> extension name, for naming a failed request.
    std::map<int, std::string> extensions;
    // Each X or GLX window of a live toolkit window -> that window's X window.
    std::map<unsigned long, unsigned long> ids;
    // Ids of toolkit windows destroyed by another client: their errors are
    // expected from then on.
    std::set<unsigned long> gone;
    std::vector<unsigned long> newlyGone;
    int trapped = 0; // errors counted inside an XErrorTrap
};

struct GlowToolkitState {
    GlowFailureHandler failureHandler = nullptr;
    GlowSignals signals;
    GlowXErrors xErrors;
};

// Made on first use and never destroyed, so that callbacks fired while the
// process exits never meet a destroyed member.
GlowToolkitState& toolkit();

} // namespace glow
