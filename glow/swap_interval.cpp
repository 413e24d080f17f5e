/*
 * Asks GLX to make buffer swaps wait for the vertical refresh. requestSyncedSwaps reads the
 * current display and drawable, the extension string and two environment variables, leaves the
 * choice to chooseSwapControl, then looks up and calls the chosen extension's function. It needs a
 * current drawable and changes nothing without one.
 */
#include "glow/swap_interval.h"

#include <GL/glx.h>

#include <cstdlib>

namespace glow {

namespace {

bool offers(std::string_view extensions, std::string_view name) {
    while (!extensions.empty()) {
        const size_t end = extensions.find(' ');
        // Compares whole words, so GLX_EXT_swap_control_tear does not pass for
        // GLX_EXT_swap_control.
        if (extensions.substr(0, end) == name)
            return true;
        // The last word has no space after it; npos + 1 wraps to 0, so going on would remove
        // nothing and loop forever.
        if (end == std::string_view::npos)
            break;
        extensions.remove_prefix(end + 1);
    }
    return false;
}

using SwapIntervalExt = void (*)(Display*, GLXDrawable, int);
using SwapIntervalMesa = int (*)(unsigned int);
using SwapIntervalSgi = int (*)(int);

template <typename Function> Function glxFunction(const char* name) {
    return reinterpret_cast<Function>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

} // namespace

SwapControl chooseSwapControl(std::string_view glxExtensions, const char* vblankMode,
                              const char* nvidiaSyncToVblank) {
    if (vblankMode != nullptr || nvidiaSyncToVblank != nullptr)
        return SwapControl::NotAsked;
    if (offers(glxExtensions, "GLX_EXT_swap_control"))
        return SwapControl::Ext;
    if (offers(glxExtensions, "GLX_MESA_swap_control"))
        return SwapControl::Mesa;
    if (offers(glxExtensions, "GLX_SGI_swap_control"))
        return SwapControl::Sgi;
    return SwapControl::NotAsked;
}

SwapControl requestSyncedSwaps() {
    Display* display = glXGetCurrentDisplay();
    const GLXDrawable drawable = glXGetCurrentDrawable();
    if (display == nullptr || drawable == 0)
        return SwapControl::NotAsked;
    const char* extensions = glXQueryExtensionsString(display, DefaultScreen(display));
    // The extension string can be null, and a string_view must not be built from a null pointer.
    const SwapControl way =
        chooseSwapControl(extensions != nullptr ? extensions : "", std::getenv("vblank_mode"),
                          std::getenv("__GL_SYNC_TO_VBLANK"));
    // A name the server offers may still have no function behind it in an
    // older libGL.
    switch (way) {
    case SwapControl::Ext:
        if (const auto set = glxFunction<SwapIntervalExt>("glXSwapIntervalEXT")) {
            set(display, drawable, 1);
            return way;
        }
        // A missing function ends the request with NotAsked; the next extension is not tried.
        break;
    case SwapControl::Mesa:
        // This function and the SGI one take no drawable: they act on the current context.
        if (const auto set = glxFunction<SwapIntervalMesa>("glXSwapIntervalMESA")) {
            set(1);
            return way;
        }
        break;
    case SwapControl::Sgi:
        if (const auto set = glxFunction<SwapIntervalSgi>("glXSwapIntervalSGI")) {
            set(1);
            return way;
        }
        break;
    case SwapControl::NotAsked:
        break;
    }
    return SwapControl::NotAsked;
}

} // namespace glow
