#pragma once

#include <vector>

#include "glow/window.h"

// The main window's size and position when it opens, in screen pixels. A
// position of -1 leaves placement to the window system; otherwise it is the
// top-left corner's, and `gravity` names the corner a window manager keeps
// there when it adds a frame (the far ones for -geometry's -X and -Y).
struct WindowPlacement {
    int x = -1;
    int y = -1;
    int width = 640;
    int height = 480;
    glow::GlowGravity gravity = glow::GlowGravity::NorthWest;
};

struct ScreenSize {
    int width;
    int height;
};
struct ScreenPoint {
    int x;
    int y;
};

// Where a window of `size` opens beside another whose top-left corner is at
// (x, y) and which is `besideWidth` wide: `gap` pixels to its right when that
// fits on the screen, else to its left, else at the screen's right edge; at
// the same height, raised as far as its bottom needs to stay on the screen.
// A left or top below 0 becomes 0.
ScreenPoint besideWindow(int x, int y, int besideWidth, ScreenSize size, int gap,
                         ScreenSize screen);

// Where the palette opens: beside the main window when the main window's
// position is known, else at the screen's top-right corner, out of the way
// of wherever the window manager puts the main window.
ScreenPoint palettePosition(const WindowPlacement& mainWindow, ScreenSize palette,
                            ScreenSize screen);

// Where the palette's frame opens beside the main window's frame, once that
// is known (both in screen pixels, frames included).
ScreenPoint paletteBeside(const glow::GlowRect& mainFrame, ScreenSize paletteFrame,
                          ScreenSize screen);

// Where the frame of the force panel that joins `openPanels` others opens:
// in a place of its own beside the palette's frame, as near it as the screen
// allows, clear of the main window's frame and of the other panels' places.
// Places are tried in columns beside the palette and along the screen's
// edges, nearest first. No two panels land on one another while the screen
// has room for them all; past that the places start again, each round a
// cascade step further down and to the right.
ScreenPoint forcePanelPosition(const glow::GlowRect& mainFrame, const glow::GlowRect& paletteFrame,
                               ScreenSize panelFrame, int openPanels, ScreenSize screen);
