// Where a window's frame lies on the screen, and waiting for it: a window
// manager frames a window some time after its map, and says how wide the
// frame is (_NET_FRAME_EXTENTS) when it has.

#include <GL/freeglut.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <vector>

#include "glow/dispatch.h"
#include "glow/toolkit_state.h"
#include "glow/window.h"
#include "glow/x_errors.h"

namespace glow {

namespace {

// How often a wait for a frame looks, and for how many turns at most.
constexpr unsigned kFrameTurnMs = 20;
constexpr int kFrameTurns = 250;
// _NET_FRAME_EXTENTS: left, right, top, bottom.
constexpr unsigned long kExtents = 4;

// Reads up to `count` 32-bit items of the property `name` of `window`, of
// `type`, into `out`; true only when all of them are there.
bool readLongs(Display* display, Window window, const char* name, Atom type, long* out,
               unsigned long count) {
    const Atom atom = XInternAtom(display, name, True);
    if (atom == None)
        return false;
    Atom got = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const bool read = XGetWindowProperty(display, window, atom, 0, static_cast<long>(count), False,
                                         type, &got, &format, &items, &after, &data) == Success &&
                      data != nullptr && format == 32 && items == count;
    if (read) {
        const auto* values = reinterpret_cast<const long*>(data);
        for (unsigned long i = 0; i < count; ++i)
            out[i] = values[i];
    }
    if (data != nullptr)
        XFree(data);
    return read;
}

bool windowManagerRuns(Display* display) {
    long check = 0;
    return readLongs(display, DefaultRootWindow(display), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW,
                     &check, 1);
}

// The extents a window manager gives the window, if it has said yet.
bool frameExtents(Display* display, Window window, long (&extents)[kExtents]) {
    return readLongs(display, window, "_NET_FRAME_EXTENTS", XA_CARDINAL, extents, kExtents);
}

void lookForFrames(int) {
    std::vector<GlowFrameWait>& waits = toolkit().frameWaits;
    // Taken out first: a callback may wait for another frame.
    std::vector<GlowFrameWait> ready;
    for (auto it = waits.begin(); it != waits.end();) {
        const GlowWindow* w = glowFindWindow(it->windowNumber);
        if (w == nullptr || --it->turnsLeft <= 0) {
            it = waits.erase(it);
        } else if (w->frame()) {
            ready.push_back(std::move(*it));
            it = waits.erase(it);
        } else {
            ++it;
        }
    }
    for (GlowFrameWait& wait : ready)
        if (const GlowWindow* w = glowFindWindow(wait.windowNumber))
            wait.placed(*w->frame());
    if (!waits.empty())
        glutTimerFunc(kFrameTurnMs, lookForFrames, 0);
}

} // namespace

std::optional<GlowFrame> GlowWindow::frame() const {
    Display* display = toolkit().shared.display;
    if (display == nullptr)
        return std::nullopt;
    // The window may be going (destroyed by another client, say).
    XErrorTrap trap(display);
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, xWindow_, &attributes) == 0 ||
        attributes.map_state != IsViewable)
        return std::nullopt;
    int x = 0;
    int y = 0;
    Window child = 0;
    if (!XTranslateCoordinates(display, xWindow_, DefaultRootWindow(display), 0, 0, &x, &y, &child))
        return std::nullopt;
    long extents[kExtents] = {};
    if (!frameExtents(display, xWindow_, extents) && windowManagerRuns(display))
        return std::nullopt;
    if (trap.failed())
        return std::nullopt;
    GlowFrame f;
    f.leftExtent = static_cast<int>(extents[0]);
    f.rightExtent = static_cast<int>(extents[1]);
    f.topExtent = static_cast<int>(extents[2]);
    f.bottomExtent = static_cast<int>(extents[3]);
    f.outer = {x - f.leftExtent, y - f.topExtent, attributes.width + f.leftExtent + f.rightExtent,
               attributes.height + f.topExtent + f.bottomExtent};
    return f;
}

void GlowWindow::whenFramed(std::function<void(const GlowFrame&)> placed) const {
    if (const std::optional<GlowFrame> known = frame()) {
        placed(*known);
        return;
    }
    std::vector<GlowFrameWait>& waits = toolkit().frameWaits;
    waits.push_back({number_, std::move(placed), kFrameTurns});
    if (waits.size() == 1)
        glutTimerFunc(kFrameTurnMs, lookForFrames, 0);
}

} // namespace glow
