/*
 * Both functions take the display from the current GL context, so they must run while one is
 * current, and flush at the end so the requests don't linger in Xlib's buffer.
 */
#include "glow/window_hints.h"

#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace glow {

namespace {
constexpr int kFormat8 = 8; // X property items of one byte
} // namespace

void fixWindowSize(unsigned long xWindow, int width, int height) {
    Display* display = glXGetCurrentDisplay();
    if (display == nullptr || xWindow == 0)
        return;
    XSizeHints hints{};
    long supplied = 0;
    // Zero means no usable hints were read, so the flags start from none.
    if (XGetWMNormalHints(display, xWindow, &hints, &supplied) == 0)
        hints = XSizeHints{};
    // OR keeps the flags already read; assigning would drop position and gravity.
    hints.flags |= PMinSize | PMaxSize;
    hints.min_width = hints.max_width = width;
    hints.min_height = hints.max_height = height;
    XSetWMNormalHints(display, xWindow, &hints);
    XFlush(display);
}

void setUtf8Title(unsigned long xWindow, std::string_view title) {
    Display* display = glXGetCurrentDisplay();
    if (display == nullptr || xWindow == 0)
        return;
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const auto* bytes = reinterpret_cast<const unsigned char*>(title.data());
    for (const char* name : {"_NET_WM_NAME", "_NET_WM_ICON_NAME"}) {
        // The count is in bytes, not characters ("é" counts 2), so the title needs no terminating
        // null.
        XChangeProperty(display, xWindow, XInternAtom(display, name, False), utf8, kFormat8,
                        PropModeReplace, bytes, static_cast<int>(title.size()));
    }
    XFlush(display);
}

} // namespace glow
