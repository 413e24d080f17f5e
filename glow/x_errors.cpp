#include "glow/x_errors.h"

#include <GL/glx.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "glow/endings.h"
#include "glow/toolkit_state.h"

namespace glow {

namespace {

// GLX's error codes, from its base: GLXBadContext to GLXBadWindow and the
// later ones, up to GLXBadProfileARB.
constexpr int kGlxErrorCount = 14;

GlowXErrors& state() {
    return toolkit().xErrors;
}

int countTrapped(Display*, XErrorEvent*) {
    ++state().trapped;
    return 0;
}

// Whether an error says that the resource it names does not exist (any more).
bool saysGone(const XErrorEvent& error) {
    const int code = error.error_code;
    const int glxBase = state().glxErrorBase;
    return code == BadWindow || code == BadDrawable ||
           (glxBase > 0 && code >= glxBase && code < glxBase + kGlxErrorCount);
}

void markGone(unsigned long xWindow) {
    GlowXErrors& x = state();
    if (x.gone.count(xWindow) != 0)
        return;
    // Every id standing for the window: errors naming any of them are
    // expected from now on, as GLUT and GL go on using them until the close.
    for (const auto& [id, window] : x.ids)
        if (window == xWindow)
            x.gone.insert(id);
    x.gone.insert(xWindow);
    x.newlyGone.push_back(xWindow);
}

// "BadValue (integer parameter out of range for operation) from X_ConfigureWindow
// on 0x1200007": only what the error event carries and the error database,
// as no request may be made inside the handler.
std::string describe(Display* display, const XErrorEvent& error) {
    char what[256] = "";
    XGetErrorText(display, error.error_code, what, sizeof what);
    std::string key = std::to_string(error.request_code);
    const auto ext = state().extensions.find(error.request_code);
    if (ext != state().extensions.end())
        key = ext->second + "." + std::to_string(error.minor_code);
    char request[256] = "";
    XGetErrorDatabaseText(display, "XRequest", key.c_str(), "", request, sizeof request);
    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", error.resourceid);
    return std::string("X protocol error ") + what + " from request " +
           (request[0] != '\0' ? request : key) + " on resource " + id;
}

int onXError(Display* display, XErrorEvent* error) {
    GlowXErrors& x = state();
    const unsigned long id = error->resourceid;
    // The drivers made resources over a window that has gone (a GC for
    // drawing into it, say) and free them as GLUT and GL let go of it; what
    // they name is unknown here, but not that they went with it.
    if (x.gone.count(id) != 0 ||
        (!x.gone.empty() && (saysGone(*error) || error->error_code == BadGC)))
        return 0;
    const auto it = x.ids.find(id);
    if (it != x.ids.end() && saysGone(*error)) {
        markGone(it->second);
        return 0;
    }
    reportFailure(GlowFailure::ProtocolError, describe(display, *error));
}

int onServerLost(Display* display) {
    reportFailure(GlowFailure::ServerLost, std::string("the connection to the X server ") +
                                               DisplayString(display) + " was lost");
}

// Extension requests are named in the error database by the extension's
// name and the minor code; the names are asked for here, as the handler may
// not ask.
void learnExtensions(Display* display) {
    int count = 0;
    char** names = XListExtensions(display, &count);
    for (int i = 0; i < count; ++i) {
        int major = 0;
        int event = 0;
        int error = 0;
        if (XQueryExtension(display, names[i], &major, &event, &error))
            state().extensions[major] = names[i];
    }
    if (names != nullptr)
        XFreeExtensionList(names);
}

} // namespace

XErrorTrap::XErrorTrap(Display* display) : display_(display) {
    XSync(display_, False);
    before_ = state().trapped;
    previous_ = XSetErrorHandler(countTrapped);
}

XErrorTrap::~XErrorTrap() {
    XSync(display_, False);
    XSetErrorHandler(previous_);
}

bool XErrorTrap::failed() {
    XSync(display_, False);
    return state().trapped != before_;
}

void installXErrorHandlers(Display* display) {
    GlowXErrors& x = state();
    x.display = display;
    int eventBase = 0;
    if (!glXQueryExtension(display, &x.glxErrorBase, &eventBase))
        x.glxErrorBase = 0;
    learnExtensions(display);
    XSetErrorHandler(onXError);
    XSetIOErrorHandler(onServerLost);
    x.watch = XOpenDisplay(DisplayString(display));
}

void watchToolkitWindow(unsigned long xWindow) {
    GlowXErrors& x = state();
    x.ids[xWindow] = xWindow;
    if (x.watch != nullptr) {
        XSelectInput(x.watch, xWindow, StructureNotifyMask);
        XFlush(x.watch);
    }
}

void watchToolkitDrawable(unsigned long glxWindow, unsigned long xWindow) {
    state().ids[glxWindow] = xWindow;
}

void unwatchToolkitWindow(unsigned long xWindow) {
    auto& ids = state().ids;
    std::erase_if(ids, [&](const auto& entry) { return entry.second == xWindow; });
}

std::vector<unsigned long> takeGoneWindows() {
    GlowXErrors& x = state();
    while (x.watch != nullptr && XPending(x.watch) > 0) {
        XEvent event;
        XNextEvent(x.watch, &event);
        if (event.type == DestroyNotify && x.ids.count(event.xdestroywindow.window) != 0)
            markGone(event.xdestroywindow.window);
    }
    std::vector<unsigned long> gone;
    gone.swap(x.newlyGone);
    return gone;
}

} // namespace glow
