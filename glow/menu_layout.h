#pragma once
// The popup's menu apart from its window: where it goes on the monitor, its
// rows, which item is chosen and which rows show. No GL, no X.

#include <string>
#include <vector>

#include "glow/geometry.h"
#include "glow/keys.h"

namespace glow {

struct GlowMenuLayout {
    // Sizes of the menu's parts in pixels at scale 1.
    static constexpr int baseBorder = 2;   // the raised bevel all round
    static constexpr int basePaddingX = 8; // text from a row's ends
    static constexpr int basePaddingY = 3; // text from a row's top and bottom
    // An item's text is at most this share of the monitor's width (cut with an
    // ellipsis past it), and the menu as wide as its widest item.
    static constexpr int widthShareNumerator = 2;
    static constexpr int widthShareDenominator = 5;

    GlowRect window; // on the screen
    // At the metrics' scale.
    int border = 0;
    int paddingX = 0;
    int rowHeight = 0;
    int visibleRows = 0;            // rows the window holds
    std::vector<std::string> texts; // each item's text as drawn (elided)

    bool scrolls() const { return visibleRows < static_cast<int>(texts.size()); }
    // The row under (x, y) in window pixels, or -1 (the border, outside).
    int rowAt(int x, int y) const;
};

// Lays the menu out under `anchor` (the popup's button, screen pixels), at
// least as wide as it, inside `monitor` (also when the button is partly off
// it): below the button where it fits, else above it, else as tall as the
// monitor allows, over the button, with the rows that do not fit scrolled.
GlowMenuLayout layOutMenu(const std::vector<std::string>& items, const GlowRect& anchor,
                          const GlowRect& monitor, const GlowTextMetrics& metrics);

// The item the keys and the pointer have chosen, and the first row shown.
struct GlowMenuChoice {
    int chosen = 0;
    int firstShown = 0;

    // Starts on `current`, scrolled so that it shows.
    GlowMenuChoice(int current, const GlowMenuLayout& layout);
    // Up, Down, Home, End, Page Up and Page Down move the choice, scrolling
    // to keep it shown; false for any other key.
    bool key(GlowKey key, const GlowMenuLayout& layout);
    // Scrolls by `rows` (the wheel), keeping within the items.
    void scroll(int rows, const GlowMenuLayout& layout);
    // The item at a row of the window, or -1.
    int itemAtRow(int row, const GlowMenuLayout& layout) const;

  private:
    void show(const GlowMenuLayout& layout);
};

} // namespace glow
