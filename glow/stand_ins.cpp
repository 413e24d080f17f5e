// The program's own definitions of three GLX functions and one Xlib
// function, which stand in front of libGL's and libX11's: the dynamic linker
// resolves freeglut's calls to the first definition in its search order, and
// the executable comes first. They run on the event thread only (GLUT's), as
// does everything they keep; no other thread makes GL or X calls.
//
// - glXDestroyContext: freeglut destroys a window's GL context with the
//   window, even a context the window borrowed (GLUT_USE_CURRENT_CONTEXT)
//   that other windows still draw with, and once for every such window. The
//   X server would then forget the context the toolkit's windows share, and
//   the next buffer swap fails (X error BadMatch, the process exits). Here the
//   shared context is destroyed by libGL only when its last holder goes, and
//   the toolkit's owner window holds it for the life of the process. Other
//   contexts pass straight through.
// - glXMakeContextCurrent and glXSwapBuffers: GLUT makes windows current and
//   swaps them by their X windows. Mesa frees the buffers of a window made
//   current that way the moment the context leaves it and sets them up again
//   when it comes back (a 733 KB back buffer for the palette, with an X round
//   trip, every time). A GLX window made over the X window (glXCreateWindow)
//   keeps its buffers until it is destroyed; for the windows the toolkit
//   keeps, these definitions hand libGL the GLX window in place of the X one.
//   glXSwapBuffers also lets GLUT's menus be drawn a second time after a
//   resize (menu_redraw.h).
// - XMapWindow: glutCreateWindow creates, maps and waits for the map in one
//   call, and a window manager reads a window's class once, when it takes
//   the window on; the identity (window_identity.h) goes on the window being
//   created here, before libX11 maps it.
//
// What breaks them: anything that keeps these definitions out of the
// program's dynamic symbol table or puts libGL's first — hidden visibility
// without the attribute below, `-Wl,--exclude-libs,ALL` (which hides the
// symbols of static libraries whatever their visibility), a linker version
// script, or this file in a shared library loaded after libGL or libX11.
// glow then refuses to start (Glow::init calls requireStandIns) rather than
// fail later with BadMatch or an unnamed window. A stand-in called before
// that check (a test making GLUT windows itself) looks its library's
// definition up the same way, with the same refusal.

#include "glow/stand_ins.h"

#include <dlfcn.h>

#include <map>
#include <string>
#include <tuple>

#include "glow/endings.h"
#include "glow/menu_redraw.h"
#include "glow/toolkit_state.h"
#include "glow/window_identity.h"
#include "glow/x_errors.h"

#define GLOW_EXPORTED __attribute__((visibility("default")))

extern "C" {
GLOW_EXPORTED Bool glXMakeContextCurrent(Display* display, GLXDrawable draw, GLXDrawable read,
                                         GLXContext context);
GLOW_EXPORTED void glXSwapBuffers(Display* display, GLXDrawable drawable);
GLOW_EXPORTED void glXDestroyContext(Display* display, GLXContext context);
GLOW_EXPORTED int XMapWindow(Display* display, Window window);
}

namespace glow {

namespace {

// Each stand-in: its name, where the library's own definition comes from,
// and this program's definition.
struct StandIn {
    const char* name;
    const char* library;
    void* own;
};

enum StandInIndex { kMakeCurrent, kSwapBuffers, kDestroyContext, kMapWindow, kStandIns };

const StandIn (&standIns())[kStandIns] {
    static const StandIn table[kStandIns] = {
        {"glXMakeContextCurrent", "libGL", reinterpret_cast<void*>(&::glXMakeContextCurrent)},
        {"glXSwapBuffers", "libGL", reinterpret_cast<void*>(&::glXSwapBuffers)},
        {"glXDestroyContext", "libGL", reinterpret_cast<void*>(&::glXDestroyContext)},
        {"XMapWindow", "libX11", reinterpret_cast<void*>(&::XMapWindow)},
    };
    static_assert(std::tuple_size_v<decltype(GlowStandIns::next)> == kStandIns);
    return table;
}

GlowStandIns& state() {
    return toolkit().standIns;
}

[[noreturn]] void refuse(const StandIn& f) {
    reportFailure(GlowFailure::StandInsMissing,
                  std::string("cannot start: ") + f.name + " resolves to " + f.library +
                      "'s definition, not this program's (hidden from the dynamic symbol "
                      "table?), and the toolkit's windows depend on it");
}

// The one lookup: the library's definition behind ours, found once; without
// it (or without ours in front) the toolkit cannot run.
void* lookUp(StandInIndex index) {
    const StandIn& f = standIns()[index];
    void*& next = state().next[index];
    if (next == nullptr) {
        next = dlsym(RTLD_NEXT, f.name);
        if (next == nullptr || dlsym(RTLD_DEFAULT, f.name) != f.own) {
            next = nullptr;
            refuse(f);
        }
    }
    return next;
}

template <class F> F library(StandInIndex index) {
    return reinterpret_cast<F>(lookUp(index));
}

using MakeCurrentFn = Bool (*)(Display*, GLXDrawable, GLXDrawable, GLXContext);
using SwapFn = void (*)(Display*, GLXDrawable);
using DestroyFn = void (*)(Display*, GLXContext);
using MapFn = int (*)(Display*, Window);

MakeCurrentFn libGlMakeCurrent() {
    return library<MakeCurrentFn>(kMakeCurrent);
}

std::map<GLXContext, int>& holders() {
    return state().holders;
}

GLXDrawable keptOr(Display* display, GLXDrawable drawable) {
    const GlowStandIns& k = state();
    if (display != k.keptDisplay)
        return drawable;
    const auto it = k.kept.find(drawable);
    return it == k.kept.end() ? drawable : it->second;
}

} // namespace

void requireStandIns() {
    for (int index = 0; index < kStandIns; ++index) {
        lookUp(static_cast<StandInIndex>(index));
    }
}

void holdSharedContext(GLXContext context) {
    ++holders()[context];
}

bool isSharedContext(GLXContext context) {
    return holders().count(context) != 0;
}

bool keepDrawable(Display* display, GLXContext context, GLXDrawable xWindow) {
    GlowStandIns& k = state();
    if (k.keptDisplay != nullptr && k.keptDisplay != display)
        return false;
    if (k.kept.count(xWindow) != 0)
        return true;
    int id = 0;
    if (glXQueryContext(display, context, GLX_FBCONFIG_ID, &id) != Success)
        return false;
    const int attributes[] = {GLX_FBCONFIG_ID, id, None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), attributes, &count);
    if (configs == nullptr)
        return false;
    const GLXWindow glxWindow =
        count > 0 ? glXCreateWindow(display, configs[0], xWindow, nullptr) : 0;
    XFree(configs);
    if (glxWindow == 0)
        return false;
    k.keptDisplay = display;
    k.kept[xWindow] = glxWindow;
    watchToolkitDrawable(glxWindow, xWindow);
    // Current by its X window, the context moves to the GLX window now.
    if (glXGetCurrentDrawable() == xWindow)
        libGlMakeCurrent()(display, glxWindow, glxWindow, glXGetCurrentContext());
    return true;
}

void dropDrawable(GLXDrawable xWindow) {
    GlowStandIns& k = state();
    const auto it = k.kept.find(xWindow);
    if (it == k.kept.end())
        return;
    const GLXWindow glxWindow = it->second;
    k.kept.erase(it);
    if (glXGetCurrentDrawable() == glxWindow)
        libGlMakeCurrent()(k.keptDisplay, xWindow, xWindow, glXGetCurrentContext());
    glXDestroyWindow(k.keptDisplay, glxWindow);
}

bool isDrawableKept(GLXDrawable xWindow) {
    return state().kept.count(xWindow) != 0;
}

} // namespace glow

extern "C" Bool glXMakeContextCurrent(Display* display, GLXDrawable draw, GLXDrawable read,
                                      GLXContext context) {
    return glow::libGlMakeCurrent()(display, glow::keptOr(display, draw),
                                    glow::keptOr(display, read), context);
}

extern "C" void glXSwapBuffers(Display* display, GLXDrawable drawable) {
    glow::library<glow::SwapFn>(glow::kSwapBuffers)(display, glow::keptOr(display, drawable));
    if (!glow::isSharedContext(glXGetCurrentContext()))
        glow::redrawResizedMenu(display, drawable);
}

extern "C" void glXDestroyContext(Display* display, GLXContext context) {
    auto& counts = glow::holders();
    const auto it = counts.find(context);
    if (it != counts.end()) {
        if (--it->second > 0)
            return;
        counts.erase(it);
    }
    glow::library<glow::DestroyFn>(glow::kDestroyContext)(display, context);
}

extern "C" int XMapWindow(Display* display, Window window) {
    glow::identifyMappedWindow(display, window);
    return glow::library<glow::MapFn>(glow::kMapWindow)(display, window);
}
