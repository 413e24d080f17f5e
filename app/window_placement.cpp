#include "app/window_placement.h"

#include <algorithm>

namespace {

// Between two windows side by side: room for a window manager's borders.
constexpr int kGap = 16;
// Each round of force panels past the screen's room is this much further
// down and outwards, so that the title bars of the ones below stay in sight.
constexpr int kCascadeStep = 28;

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

ScreenPoint paletteBeside(const glow::GlowRect& mainFrame, ScreenSize paletteFrame,
                          ScreenSize screen) {
    return besideWindow(mainFrame.x, mainFrame.y, mainFrame.width, paletteFrame, kGap, screen);
}

namespace {

bool overlaps(const glow::GlowRect& a, const glow::GlowRect& b) {
    return a.x < b.right() && b.x < a.right() && a.y < b.bottom() && b.y < a.bottom();
}

// Pixels between two rectangles, across plus down (0 when they touch).
int distance(const glow::GlowRect& a, const glow::GlowRect& b) {
    const int across = std::max({b.x - a.right(), a.x - b.right(), 0});
    const int down = std::max({b.y - a.bottom(), a.y - b.bottom(), 0});
    return across + down;
}

// Steps of `step` from `from` in both directions, within [0, last].
void addSteps(std::vector<int>& to, int from, int step, int last) {
    for (int v = from; v >= 0; v -= step)
        if (v <= last)
            to.push_back(v);
    for (int v = from + step; v <= last; v += step)
        to.push_back(v);
}

// The places panels of this size have on the screen, nearest the palette
// first, none on another, on the palette or on the main window.
std::vector<glow::GlowRect> panelPlaces(const glow::GlowRect& mainFrame,
                                        const glow::GlowRect& paletteFrame, ScreenSize panel,
                                        ScreenSize screen) {
    const int across = panel.width + kGap;
    const int down = panel.height + kGap;
    const int lastX = screen.width - panel.width;
    const int lastY = screen.height - panel.height;
    std::vector<int> xs;
    addSteps(xs, paletteFrame.right() + kGap, across, lastX);
    addSteps(xs, paletteFrame.x - kGap - panel.width, across, lastX);
    addSteps(xs, 0, across, lastX);
    addSteps(xs, lastX, across, lastX);
    std::vector<int> ys;
    addSteps(ys, paletteFrame.y, down, lastY);
    addSteps(ys, 0, down, lastY);
    addSteps(ys, lastY, down, lastY);
    std::vector<glow::GlowRect> candidates;
    for (const int x : xs)
        for (const int y : ys)
            candidates.push_back({x, y, panel.width, panel.height});
    std::stable_sort(candidates.begin(), candidates.end(),
                     [&](const glow::GlowRect& a, const glow::GlowRect& b) {
                         const int da = distance(a, paletteFrame);
                         const int db = distance(b, paletteFrame);
                         return da != db ? da < db : a.y != b.y ? a.y < b.y : a.x < b.x;
                     });
    std::vector<glow::GlowRect> places;
    for (const glow::GlowRect& c : candidates) {
        const auto clash = [&](const glow::GlowRect& r) { return overlaps(c, r); };
        if (!overlaps(c, mainFrame) && !overlaps(c, paletteFrame) &&
            std::none_of(places.begin(), places.end(), clash))
            places.push_back(c);
    }
    return places;
}

} // namespace

ScreenPoint forcePanelPosition(const glow::GlowRect& mainFrame, const glow::GlowRect& paletteFrame,
                               ScreenSize panelFrame, int openPanels, ScreenSize screen) {
    std::vector<glow::GlowRect> places = panelPlaces(mainFrame, paletteFrame, panelFrame, screen);
    if (places.empty()) {
        // No room anywhere: over the main window, beside the palette.
        const ScreenPoint at = besideWindow(paletteFrame.x, paletteFrame.y, paletteFrame.width,
                                            panelFrame, kGap, screen);
        places.push_back({at.x, at.y, panelFrame.width, panelFrame.height});
    }
    const int count = static_cast<int>(places.size());
    const glow::GlowRect& place = places[static_cast<std::size_t>(openPanels % count)];
    const int shift = (openPanels / count) * kCascadeStep;
    return {std::clamp(place.x + shift, 0, std::max(screen.width - panelFrame.width, 0)),
            std::clamp(place.y + shift, 0, std::max(screen.height - panelFrame.height, 0))};
}
