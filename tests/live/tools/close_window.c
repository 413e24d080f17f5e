/* close-window WINDOW_ID: asks a window to close the way a window manager
 * does, by sending it the WM_DELETE_WINDOW client message. */
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: close-window WINDOW_ID\n");
        return 2;
    }
    /* Base 0 takes decimal or 0x-prefixed hexadecimal ids. Trailing text leaves `end` short of the
       terminator, and an argument with no digits yields 0, so both are refused. */
    char* end;
    Window window = (Window)strtoul(argv[1], &end, 0);
    if (*end != '\0' || window == 0) {
        fprintf(stderr, "close-window: bad window id '%s'\n", argv[1]);
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "close-window: cannot open the display\n");
        return 1;
    }
    XEvent event = {0};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    /* Format 32 makes Xlib read the payload from `data.l`, as longs even where they are 64 bits
       wide. */
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    /* XSendEvent only queues the request; closing the display flushes it to the server. */
    XCloseDisplay(display);
    return 0;
}
