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

// Panels open as near the palette's frame as the screen allows: each in a
// place of its own, clear of the palette, the main window and the others, on
// the screen, for as many as the screen has room for; past that the places
// start again a cascade step on.
TEST(WindowPlacement, ForcePanelsTakePlacesOfTheirOwnBesideThePalette) {
    const ScreenSize screen{1280, 1024};
    const ScreenSize panel{246, 298};
    struct Case {
        glow::GlowRect main;
        glow::GlowRect palette;
        int room;          // panels the screen has room for, at least
        ScreenPoint first; // where the first goes
    };
    const Case cases[] = {
        // Main window top-left, the palette to its right: right of the palette.
        {{0, 0, 642, 505}, {658, 0, 317, 587}, 6, {991, 0}},
        // Main window in the bottom-right corner, the palette to its left.
        {{638, 519, 642, 505}, {305, 437, 317, 587}, 4, {114, 123}},
        // Main window in the middle, the palette at the screen's right edge.
        {{319, 272, 642, 505}, {963, 272, 317, 587}, 3, {0, 0}},
    };
    for (const Case& c : cases) {
        const ScreenPoint first = forcePanelPosition(c.main, c.palette, panel, 0, screen);
        EXPECT_EQ(first.x, c.first.x) << c.main.x;
        EXPECT_EQ(first.y, c.first.y) << c.main.x;
        std::vector<glow::GlowRect> placed;
        for (int n = 0; n < c.room; ++n) {
            const ScreenPoint at = forcePanelPosition(c.main, c.palette, panel, n, screen);
            const glow::GlowRect r{at.x, at.y, panel.width, panel.height};
            const auto clear = [&](const glow::GlowRect& o) {
                return r.right() <= o.x || o.right() <= r.x || r.bottom() <= o.y ||
                       o.bottom() <= r.y;
            };
            EXPECT_TRUE(clear(c.main) && clear(c.palette)) << c.main.x << " panel " << n;
            for (const glow::GlowRect& other : placed)
                EXPECT_TRUE(clear(other)) << c.main.x << " panel " << n;
            EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.right() <= screen.width &&
                        r.bottom() <= screen.height)
                << c.main.x << " panel " << n;
            placed.push_back(r);
        }
    }
    // Past the room: the first place again, a step on.
    const ScreenPoint again =
        forcePanelPosition({319, 272, 642, 505}, {963, 272, 317, 587}, panel, 3, screen);
    EXPECT_EQ(again.x, 28);
    EXPECT_EQ(again.y, 28);
}

} // namespace
