#include "app/window_placement.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "app/command_line.h"

namespace {

using glow::GlowGravity;

// A negative offset counts from the screen's far edge: the window manager is
// told to keep that corner of the frame in place.
TEST(WindowPlacement, NegativeOffsetsSetTheFarCornersGravity) {
    struct Case {
        const char* geometry;
        GlowGravity expected;
    };
    const Case cases[] = {
        {"640x480+0+0", GlowGravity::NorthWest}, {"640x480-0+0", GlowGravity::NorthEast},
        {"640x480+0-0", GlowGravity::SouthWest}, {"640x480-0-0", GlowGravity::SouthEast},
        {"-5-7", GlowGravity::SouthEast},        {"640x480", GlowGravity::NorthWest},
    };
    for (const Case& c : cases) {
        const std::vector<const char*> argv = {"veldrune", "-geometry", c.geometry};
        const WindowPlacement p = mainWindowPlacement(geometryRequest(3, argv.data()), 1280, 1024);
        EXPECT_EQ(p.gravity, c.expected) << c.geometry;
    }
}

// On a 1280 x 1024 screen: the palette (315 x 582) beside the main window,
// on whichever side has room, kept on the screen; at the top-right corner
// when the window manager places the main window.
TEST(WindowPlacement, PaletteOpensBesideTheMainWindow) {
    const ScreenSize screen{1280, 1024};
    const ScreenSize palette{315, 582};
    struct Case {
        WindowPlacement main;
        ScreenPoint expected;
    };
    const Case cases[] = {
        {{-1, -1, 640, 480}, {965, 0}},      {{0, 0, 640, 480}, {656, 0}},
        {{50, 400, 800, 600}, {866, 400}},   {{640, 544, 640, 480}, {309, 442}},
        {{100, 100, 1100, 800}, {965, 100}},
    };
    for (const Case& c : cases) {
        const ScreenPoint at = palettePosition(c.main, palette, screen);
        EXPECT_EQ(at.x, c.expected.x) << c.main.x << "," << c.main.y;
        EXPECT_EQ(at.y, c.expected.y) << c.main.x << "," << c.main.y;
    }
}

// Panels cascade beside the palette, never over it, and start again after
// ten; where the right side has no room they go left, and outwards; the
// cascade stays on the screen.
TEST(WindowPlacement, ForcePanelsCascadeBesideThePalette) {
    const ScreenSize screen{1280, 1024};
    const ScreenSize palette{315, 582};
    struct Case {
        ScreenPoint paletteAt;
        int openPanels;
        ScreenPoint expected;
    };
    const Case cases[] = {
        {{0, 0}, 0, {331, 0}},    {{0, 0}, 3, {415, 84}},      {{0, 0}, 10, {331, 0}},
        {{656, 0}, 0, {325, 0}},  {{656, 0}, 1, {297, 28}},    {{656, 0}, 9, {73, 252}},
        {{965, 0}, 2, {578, 56}}, {{309, 442}, 0, {640, 162}},
    };
    for (const Case& c : cases) {
        const ScreenPoint at = forcePanelPosition(c.paletteAt, palette, c.openPanels, screen);
        EXPECT_EQ(at.x, c.expected.x) << c.paletteAt.x << " " << c.openPanels;
        EXPECT_EQ(at.y, c.expected.y) << c.paletteAt.x << " " << c.openPanels;
        // Never over the palette.
        EXPECT_TRUE(at.x >= c.paletteAt.x + palette.width || at.x + palette.width <= c.paletteAt.x)
            << c.paletteAt.x << " " << c.openPanels;
    }
}

} // namespace
