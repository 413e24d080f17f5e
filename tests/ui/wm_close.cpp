// Asks a window to close the way a window manager does. Xvfb runs no window
// manager, so the live tests send the message themselves.
//   usage: veldrune-wm-close WINDOW_ID
#include <cstdio>
#include <cstdlib>

#include "x_windows.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s WINDOW_ID\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "%s: cannot open display\n", argv[0]);
        return 1;
    }
    sendWmDelete(display, std::strtoul(argv[1], nullptr, 0));
    XCloseDisplay(display);
    return 0;
}
