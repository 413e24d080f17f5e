#pragma once
// Xlib helpers for tests that act as the window manager, which Xvfb lacks.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>

// The first window under `parent` (depth first) whose name is exactly `name`;
// 0 when there is none.
inline Window findWindowByName(Display* display, Window parent, const std::string& name) {
    char* text = nullptr;
    if (XFetchName(display, parent, &text) != 0 && text != nullptr) {
        const bool match = name == text;
        XFree(text);
        if (match) {
            return parent;
        }
    }
    Window root = 0, up = 0;
    Window* children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(display, parent, &root, &up, &children, &count) != 0) {
        for (unsigned i = 0; i < count && found == 0; ++i) {
            found = findWindowByName(display, children[i], name);
        }
        if (children != nullptr) {
            XFree(children);
        }
    }
    return found;
}

// What a window manager sends when the user closes a window.
inline void sendWmDelete(Display* display, Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
}
