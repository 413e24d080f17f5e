#pragma once
// Internal to the toolkit: every process-wide variable of glow, in one
// struct with one owner (toolkit()). Event thread only (GLUT's, where every
// callback, hook and job runs), except the fields marked for signal handlers,
// which are lock-free atomics.

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <semaphore.h>

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "glow/endings.h"
#include "glow/geometry.h"
#include "glow/modal.h"
#include "glow/text_state.h"
#include "glow/window_identity.h"

namespace glow {

class GlowWindow;
class GlowInputTap;

struct GlowWindows {
    // Window number -> live object.
    std::map<int, GlowWindow*> registry;
    // Queued by deleteLater, deleted when the outermost event scope ends.
    std::vector<GlowWindow*> pendingDeletes;
    int eventDepth = 0; // GLUT callbacks being handled, one inside another
    bool menusOpen = false;
    // Set once the program is ending (Glow::quit, exit): GLUT then fires the
    // close callback of every open window, and no hook may run any more.
    bool exiting = false;
    // Set while Glow::mainLoop runs: the loop ends once no toolkit window is
    // left (the owner window never goes, so GLUT would not end it by itself).
    bool inMainLoop = false;
};

// The one GL context every window draws with, and its owner: a GLUT window
// made by Glow::init, hidden at once and never closed, so the context, its
// display mode and the textures made in it last as long as the process,
// whichever windows come and go.
struct GlowSharedContext {
    int ownerWindow = 0;
    unsigned displayMode = 0;
    Display* display = nullptr;
    GLXContext context = nullptr;
};

struct GlowIconicStart {
    bool asked = false; // -iconic was on the command line
    // Windows iconified at their creation that have not been shown since.
    std::set<int> windows;
};

struct GlowSavedCursor {
    int windowNumber;
    int cursor;
};

struct GlowJobs {
    std::vector<std::unique_ptr<GlowJob>> running;
    bool timerArmed = false;
    // The cursors the windows had before the busy cursor, while it shows.
    std::vector<GlowSavedCursor> savedCursors;
    bool busyShown = false;
};

struct GlowInput {
    GlowInputTap* tap = nullptr;
    // Held by a playback (holdUserInput); a running job holds input too.
    bool heldByPlayback = false;
};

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

struct GlowIdentityState {
    GlowWindowIdentity identity;
    // Between identifyNextWindow and identifyNewWindow: the next map is the
    // new window's, and its identity has not been set yet.
    bool pending = false;
    int pendingGravity = NorthWestGravity;
    bool pendingPopupMenu = false;
    // The X window the later windows are utility windows of; 0: none.
    unsigned long utilityOwner = 0;
};

struct GlowFrameWait {
    int windowNumber;
    std::function<void(const GlowFrame&)> placed;
    int turnsLeft;
};

// The program's own GLX and Xlib definitions (stand_ins.cpp).
struct GlowStandIns {
    // The library's definition behind each of ours, once looked up.
    std::array<void*, 4> next{};
    // Context -> GLUT windows holding it that GLUT has not destroyed yet.
    std::map<GLXContext, int> holders;
    // X window -> the GLX window standing in for it, on this display.
    Display* keptDisplay = nullptr;
    std::map<GLXDrawable, GLXWindow> kept;
};

// The menu GLUT drew last (menu_redraw.cpp), so that it is drawn again only
// after it was resized.
struct GlowMenuRedraw {
    GLXDrawable drawable = 0;
    int width = 0;
    int height = 0;
};

struct GlowToolkitState {
    GlowWindows windows;
    GlowSharedContext shared;
    GlowIconicStart iconic;
    GlowJobs jobs;
    GlowInput input;
    GlowIdentityState identity;
    GlowTextState text;
    // The toolkit's one open popup menu (menu_window.cpp), or null.
    GlowWindow* openMenu = nullptr;
    GlowMenuRedraw menuRedraw;
    // Windows whose frame someone waits for (whenFramed).
    std::vector<GlowFrameWait> frameWaits;
    GlowStandIns standIns;
    GlowFailureHandler failureHandler = nullptr;
    GlowSignals signals;
    GlowXErrors xErrors;
};

// Made on first use and never destroyed, so that callbacks fired while the
// process exits never meet a destroyed member.
GlowToolkitState& toolkit();

} // namespace glow
