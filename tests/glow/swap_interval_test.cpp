/*
 * Runs chooseSwapControl over a table of extension strings and two environment settings, all
 * passed as arguments, so the choice is tested without a display or changes to the process
 * environment.
 */
#include "glow/swap_interval.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using glow::SwapControl;

// The first of EXT, MESA, SGI the server names as a whole word, unless the
// user's environment has chosen already.
TEST(SwapControl, FirstOfferedUnlessTheEnvironmentChose) {
    struct Case {
        const char* extensions;
        const char* vblankMode;
        const char* nvidiaSync;
        SwapControl expected;
    };
    // Listed in reverse order of preference, so picking the first name in the string would fail.
    const char* all = "GLX_SGI_swap_control GLX_MESA_swap_control GLX_EXT_swap_control";
    // A null setting means unset; an empty one still counts as the user's choice, as does "1".
    const Case cases[] = {
        {all, nullptr, nullptr, SwapControl::Ext},
        {"GLX_SGI_swap_control GLX_MESA_swap_control", nullptr, nullptr, SwapControl::Mesa},
        {"GLX_ARB_multisample GLX_SGI_swap_control", nullptr, nullptr, SwapControl::Sgi},
        {"GLX_EXT_swap_control_tear GLX_OML_swap_method", nullptr, nullptr, SwapControl::NotAsked},
        {"XGLX_EXT_swap_control", nullptr, nullptr, SwapControl::NotAsked},
        {"", nullptr, nullptr, SwapControl::NotAsked},
        {all, "0", nullptr, SwapControl::NotAsked},
        {all, "", nullptr, SwapControl::NotAsked},
        {all, nullptr, "1", SwapControl::NotAsked},
    };
    // Null settings print as "-", because streaming a null char pointer is undefined.
    for (const Case& c : cases)
        EXPECT_EQ(glow::chooseSwapControl(c.extensions, c.vblankMode, c.nvidiaSync), c.expected)
            << c.extensions << " / " << (c.vblankMode ? c.vblankMode : "-") << " / "
            << (c.nvidiaSync ? c.nvidiaSync : "-");
}

} // namespace
