/* x-probe: small X observations for the live tests.
 *   x-probe cursor           prints the cursor the pointer shows now, as
 *                            "WxH+XHOT+YHOT HASH" (HASH: FNV-1a of its pixels)
 *   x-probe watch-cursor     the same for X's "watch" font cursor: shows it in
 *                            a small window of its own at the screen's bottom
 *                            right corner, reads it, puts the pointer back
 *   x-probe cover X Y W H MS maps a plain white window over X,Y,W,H for MS
 *                            milliseconds, then unmaps it
 *   x-probe split X          makes the screen two XRandR monitors, left and
 *                            right of column X, and prints the monitors */
#include <X11/Xlib.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

enum { probeSize = 32 };
/* The server shows a new cursor a moment after the pointer arrives. */
enum { settleMs = 200 };

static void sleepMs(long ms) {
    struct timespec t = {ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&t, NULL);
}

static int printCursor(Display* display) {
    int eventBase = 0;
    int errorBase = 0;
    if (!XFixesQueryExtension(display, &eventBase, &errorBase)) {
        fprintf(stderr, "x-probe: no XFIXES extension\n");
        return 1;
    }
    XFixesCursorImage* image = XFixesGetCursorImage(display);
    if (!image) {
        fprintf(stderr, "x-probe: no cursor image\n");
        return 1;
    }
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < (size_t)image->width * image->height; ++i) {
        hash = (hash ^ (uint32_t)image->pixels[i]) * 16777619u;
    }
    printf("%ux%u+%u+%u %08x\n", image->width, image->height, image->xhot, image->yhot, hash);
    XFree(image);
    return 0;
}

static Window plainWindow(Display* display, int x, int y, unsigned w, unsigned h) {
    XSetWindowAttributes attributes;
    attributes.override_redirect = True;
    attributes.background_pixel = WhitePixel(display, DefaultScreen(display));
    Window window =
        XCreateWindow(display, DefaultRootWindow(display), x, y, w, h, 0, CopyFromParent,
                      InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(display, window);
    XSync(display, False);
    return window;
}

static int watchCursor(Display* display) {
    Window root = DefaultRootWindow(display);
    Window child;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned mask = 0;
    XQueryPointer(display, root, &root, &child, &rootX, &rootY, &x, &y, &mask);
    const int screen = DefaultScreen(display);
    const int left = DisplayWidth(display, screen) - probeSize;
    const int top = DisplayHeight(display, screen) - probeSize;
    Window window = plainWindow(display, left, top, probeSize, probeSize);
    XDefineCursor(display, window, XCreateFontCursor(display, XC_watch));
    XWarpPointer(display, None, root, 0, 0, 0, 0, left + probeSize / 2, top + probeSize / 2);
    XSync(display, False);
    sleepMs(settleMs);
    const int status = printCursor(display);
    XDestroyWindow(display, window);
    XWarpPointer(display, None, root, 0, 0, 0, 0, rootX, rootY);
    XSync(display, False);
    return status;
}

/* Two monitors of no output, side by side over the whole screen. */
static int splitMonitors(Display* display, int x) {
    const int screen = DefaultScreen(display);
    const int width = DisplayWidth(display, screen);
    const int height = DisplayHeight(display, screen);
    const char* names[] = {"left", "right"};
    const int lefts[] = {0, x};
    const int widths[] = {x, width - x};
    for (int i = 0; i < 2; ++i) {
        XRRMonitorInfo* monitor = XRRAllocateMonitor(display, 0);
        monitor->name = XInternAtom(display, names[i], False);
        monitor->x = lefts[i];
        monitor->y = 0;
        monitor->width = widths[i];
        monitor->height = height;
        monitor->mwidth = widths[i] / 4;
        monitor->mheight = height / 4;
        XRRSetMonitor(display, RootWindow(display, screen), monitor);
        XRRFreeMonitors(monitor);
    }
    int count = 0;
    XRRMonitorInfo* monitors = XRRGetMonitors(display, RootWindow(display, screen), True, &count);
    for (int i = 0; i < count; ++i)
        printf("%dx%d+%d+%d\n", monitors[i].width, monitors[i].height, monitors[i].x,
               monitors[i].y);
    XRRFreeMonitors(monitors);
    return count >= 2 ? 0 : 1;
}

int main(int argc, char** argv) {
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "x-probe: cannot open the display\n");
        return 1;
    }
    int status = 2;
    if (argc == 2 && strcmp(argv[1], "cursor") == 0) {
        status = printCursor(display);
    } else if (argc == 2 && strcmp(argv[1], "watch-cursor") == 0) {
        status = watchCursor(display);
    } else if (argc == 7 && strcmp(argv[1], "cover") == 0) {
        Window window = plainWindow(display, atoi(argv[2]), atoi(argv[3]), (unsigned)atoi(argv[4]),
                                    (unsigned)atoi(argv[5]));
        sleepMs(atol(argv[6]));
        XDestroyWindow(display, window);
        XSync(display, False);
        status = 0;
    } else if (argc == 3 && strcmp(argv[1], "split") == 0) {
        status = splitMonitors(display, atoi(argv[2]));
    } else {
        fprintf(stderr, "usage: x-probe cursor | watch-cursor | cover X Y W H MS | split X\n");
    }
    XCloseDisplay(display);
    return status;
}
