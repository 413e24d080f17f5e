#include "glow/motion_coalescing.h"

namespace glow {

bool laterMotionQueued(Display* display, Window window) {
    if (display == nullptr || window == 0 || XEventsQueued(display, QueuedAlready) == 0)
        return false;
    struct Search {
        Window window;
        bool found;
    } search{window, false};
    // The predicate only looks: it never takes an event out of the queue.
    const auto look = [](Display*, XEvent* event, XPointer arg) -> Bool {
        auto* s = reinterpret_cast<Search*>(arg);
        if (event->type == MotionNotify && event->xmotion.window == s->window)
            s->found = true;
        return False;
    };
    XEvent unused;
    XCheckIfEvent(display, &unused, look, reinterpret_cast<XPointer>(&search));
    return search.found;
}

} // namespace glow
