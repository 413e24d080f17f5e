#pragma once
// Buffer swaps that wait for the display's vertical refresh: the one brake on
// a window repainted as fast as it can be. Asked for with swap interval 1
// through whichever GLX extension the server offers; the user's own choice
// (Mesa's vblank_mode, NVIDIA's __GL_SYNC_TO_VBLANK) is left alone. Servers
// without a display to follow (Xvfb) offer none of them, and nothing changes.

#include <string_view>

namespace glow {

enum class SwapControl { NotAsked, Ext, Mesa, Sgi };

// The way to ask: GLX_EXT_swap_control, else GLX_MESA_swap_control, else
// GLX_SGI_swap_control, as named (whole words) in `glxExtensions`; NotAsked when
// either variable is set (any value, empty included) or none is offered.
SwapControl chooseSwapControl(std::string_view glxExtensions, const char* vblankMode,
                              const char* nvidiaSyncToVblank);

// Asks for interval 1 for the current drawable, the chosen way, reading the
// environment; returns the way used.
SwapControl requestSyncedSwaps();

} // namespace glow
