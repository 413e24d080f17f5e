#include "app/window_placement.h"

#include <algorithm>

namespace {

// Between two windows side by side: room for a window manager's borders.
constexpr int kGap = 16;
// Each force panel of a cascade is this much further down and outwards, so
// that the title bars of the ones below stay in sight.
constexpr int kCascadeStep = 28;
constexpr int kCascadeLength = 10;

} // namespace

ScreenPoint besideWindow(int x, int y, int besideWidth, ScreenSize size, int gap,
                         ScreenSize screen) {
    int left = x + besideWidth + gap;
    if (left + size.width > screen.width) {
        left = x - gap - size.width;
        if (left < 0) {
            left = screen.width - size.width;
        }
    }
    const int top = std::min(y, screen.height - size.height);
    return {std::max(left, 0), std::max(top, 0)};
}

ScreenPoint palettePosition(const WindowPlacement& mainWindow, ScreenSize palette,
                            ScreenSize screen) {
    if (mainWindow.x < 0 && mainWindow.y < 0) {
        return {std::max(screen.width - palette.width, 0), 0};
    }
    return besideWindow(mainWindow.x, mainWindow.y, mainWindow.width, palette, kGap, screen);
}

ScreenPoint forcePanelPosition(ScreenPoint paletteAt, ScreenSize palette, int openPanels,
                               ScreenSize screen) {
    const int step = (openPanels % kCascadeLength) * kCascadeStep;
    // The whole cascade stays on the screen: the first panel leaves room
    // below it for the others.
    const ScreenSize room{screen.width, screen.height - kCascadeLength * kCascadeStep};
    const ScreenPoint first =
        besideWindow(paletteAt.x, paletteAt.y, palette.width, palette, kGap, room);
    // Outwards: away from the palette, on whichever side the first one went.
    const int outwards = first.x >= paletteAt.x ? step : -step;
    return {std::clamp(first.x + outwards, 0, std::max(screen.width - palette.width, 0)),
            first.y + step};
}
