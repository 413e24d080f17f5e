// The program's own definitions of three GLX functions, which stand in front
// of libGL's: the dynamic linker resolves freeglut's calls to the first
// definition in its search order, and the executable comes first.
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
//
// What breaks them: anything that keeps these definitions out of the
// program's dynamic symbol table or puts libGL's first — hidden visibility
// without the attribute below, `-Wl,--exclude-libs,ALL` (which hides the
// symbols of static libraries whatever their visibility), a linker version
// script, or this file in a shared library loaded after libGL. glow then
// refuses to start (Glow::init checks glxStandInsInEffect) rather than fail
// later with BadMatch.

#include "glow/glx_stand_ins.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <map>

#include "glow/menu_redraw.h"

#define GLOW_EXPORTED __attribute__((visibility("default")))

extern "C" {
GLOW_EXPORTED Bool glXMakeContextCurrent(Display* display, GLXDrawable draw, GLXDrawable read,
                                         GLXContext context);
GLOW_EXPORTED void glXSwapBuffers(Display* display, GLXDrawable drawable);
GLOW_EXPORTED void glXDestroyContext(Display* display, GLXContext context);
}

namespace glow {

namespace {

using MakeCurrentFn = Bool (*)(Display*, GLXDrawable, GLXDrawable, GLXContext);
using SwapFn = void (*)(Display*, GLXDrawable);
using DestroyFn = void (*)(Display*, GLXContext);

// libGL's definition behind ours, or null.
void* nextDefinition(const char* name) {
    return dlsym(RTLD_NEXT, name);
}

// libGL's definition behind ours; a libGL without it cannot run the toolkit.
template <class F> F libGl(const char* name) {
    void* found = nextDefinition(name);
    if (found == nullptr) {
        std::fprintf(stderr, "glow: libGL has no %s\n", name);
        std::abort();
    }
    return reinterpret_cast<F>(found);
}

MakeCurrentFn libGlMakeCurrent() {
    static const auto f = libGl<MakeCurrentFn>("glXMakeContextCurrent");
    return f;
}

// Context -> GLUT windows holding it that GLUT has not destroyed yet.
std::map<GLXContext, int>& holders() {
    static auto* counts = new std::map<GLXContext, int>;
    return *counts;
}

// X window -> the GLX window standing in for it.
struct KeptDrawables {
    Display* display = nullptr;
    std::map<GLXDrawable, GLXWindow> glxWindows;
};
KeptDrawables& kept() {
    static auto* drawables = new KeptDrawables;
    return *drawables;
}

GLXDrawable keptOr(Display* display, GLXDrawable drawable) {
    const KeptDrawables& k = kept();
    if (display != k.display)
        return drawable;
    const auto it = k.glxWindows.find(drawable);
    return it == k.glxWindows.end() ? drawable : it->second;
}

} // namespace

bool glxStandInsInEffect(const char** why) {
    struct Own {
        const char* name;
        void* address;
    };
    const Own own[] = {
        {"glXMakeContextCurrent", reinterpret_cast<void*>(&::glXMakeContextCurrent)},
        {"glXSwapBuffers", reinterpret_cast<void*>(&::glXSwapBuffers)},
        {"glXDestroyContext", reinterpret_cast<void*>(&::glXDestroyContext)},
    };
    for (const Own& f : own) {
        if (dlsym(RTLD_DEFAULT, f.name) != f.address || nextDefinition(f.name) == nullptr) {
            *why = f.name;
            return false;
        }
    }
    return true;
}

void holdSharedContext(GLXContext context) {
    ++holders()[context];
}

bool isSharedContext(GLXContext context) {
    return holders().count(context) != 0;
}

bool keepDrawable(Display* display, GLXContext context, GLXDrawable xWindow) {
    KeptDrawables& k = kept();
    if (k.display != nullptr && k.display != display)
        return false;
    if (k.glxWindows.count(xWindow) != 0)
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
    k.display = display;
    k.glxWindows[xWindow] = glxWindow;
    // Current by its X window, the context moves to the GLX window now.
    if (glXGetCurrentDrawable() == xWindow)
        libGlMakeCurrent()(display, glxWindow, glxWindow, glXGetCurrentContext());
    return true;
}

void dropDrawable(GLXDrawable xWindow) {
    KeptDrawables& k = kept();
    const auto it = k.glxWindows.find(xWindow);
    if (it == k.glxWindows.end())
        return;
    const GLXWindow glxWindow = it->second;
    k.glxWindows.erase(it);
    if (glXGetCurrentDrawable() == glxWindow)
        libGlMakeCurrent()(k.display, xWindow, xWindow, glXGetCurrentContext());
    glXDestroyWindow(k.display, glxWindow);
}

bool isDrawableKept(GLXDrawable xWindow) {
    return kept().glxWindows.count(xWindow) != 0;
}

} // namespace glow

extern "C" Bool glXMakeContextCurrent(Display* display, GLXDrawable draw, GLXDrawable read,
                                      GLXContext context) {
    return glow::libGlMakeCurrent()(display, glow::keptOr(display, draw),
                                    glow::keptOr(display, read), context);
}

extern "C" void glXSwapBuffers(Display* display, GLXDrawable drawable) {
    static const auto swap = glow::libGl<glow::SwapFn>("glXSwapBuffers");
    swap(display, glow::keptOr(display, drawable));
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
    static const auto destroy = glow::libGl<glow::DestroyFn>("glXDestroyContext");
    destroy(display, context);
}
