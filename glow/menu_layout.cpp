/*
 * Turns a list of items into a menu rectangle with elided row texts, then tracks the chosen item
 * and the first row shown against that layout. Pointer input goes from a pixel to a row through
 * rowAt, then to an item through itemAtRow, which adds the scroll offset; both use -1 for no hit.
 */
#include "glow/menu_layout.h"

#include <algorithm>

#include "glow/text.h"

namespace glow {

int GlowMenuLayout::rowAt(int x, int y) const {
    const int inside = y - border;
    // Division rounds toward zero, so without the test for a negative offset a y in the top border
    // would read as row 0.
    if (x < border || x >= window.width - border || inside < 0 || rowHeight <= 0)
        return -1;
    const int row = inside / rowHeight;
    return row < visibleRows ? row : -1;
}

GlowMenuLayout layOutMenu(const std::vector<std::string>& items, const GlowRect& anchor,
                          const GlowRect& monitor, const GlowTextMetrics& metrics) {
    using L = GlowMenuLayout;
    GlowMenuLayout layout;
    layout.border = metrics.px(L::baseBorder);
    layout.paddingX = metrics.px(L::basePaddingX);
    layout.rowHeight = metrics.lineHeight() + 2 * metrics.px(L::basePaddingY);
    const int border = layout.border;
    // On a monitor 1000 wide with padding 8, text gets 1000 * 2 / 5 - 16 = 384 pixels.
    const int maxText = std::max(
        0, monitor.width * L::widthShareNumerator / L::widthShareDenominator - 2 * layout.paddingX);
    int widest = 0;
    for (const std::string& item : items) {
        layout.texts.push_back(elideToWidth(item, maxText, metrics));
        widest = std::max(widest, metrics.textWidth(layout.texts.back()));
    }
    // Capped at the monitor's width, which also keeps the bounds of the clamp of x below in order.
    const int width =
        std::min(std::max(anchor.width, widest + 2 * (layout.paddingX + border)), monitor.width);
    const int count = static_cast<int>(items.size());
    const int fullHeight = count * layout.rowHeight + 2 * border;

    int y = anchor.bottom();
    int height = fullHeight;
    // A button partly off the monitor still has the menu inside it.
    if (anchor.bottom() >= monitor.y && anchor.bottom() + fullHeight <= monitor.bottom()) {
        y = anchor.bottom();
    } else if (anchor.y <= monitor.bottom() && anchor.y - fullHeight >= monitor.y) {
        y = anchor.y - fullHeight;
    } else {
        // At least one row is kept. With 40 items, a monitor 600 high, border 2 and rows of 22,
        // 596 / 22 gives 27 rows and a height of 598.
        const int rowsThatFit = std::max(1, (monitor.height - 2 * border) / layout.rowHeight);
        height = std::min(count, rowsThatFit) * layout.rowHeight + 2 * border;
        y = std::clamp(anchor.bottom(), monitor.y, monitor.bottom() - height);
    }
    const int x = std::clamp(anchor.x, monitor.x, monitor.right() - width);
    layout.window = {x, y, width, height};
    layout.visibleRows = (height - 2 * border) / layout.rowHeight;
    return layout;
}

GlowMenuChoice::GlowMenuChoice(int current, const GlowMenuLayout& layout)
    : chosen(std::clamp(current, 0, std::max(0, static_cast<int>(layout.texts.size()) - 1))) {
    show(layout);
}

// Scrolls no further than needed: with 5 rows from item 0, choosing item 7 makes item 3 the first.
void GlowMenuChoice::show(const GlowMenuLayout& layout) {
    if (chosen < firstShown)
        firstShown = chosen;
    else if (chosen >= firstShown + layout.visibleRows)
        firstShown = chosen - layout.visibleRows + 1;
}

bool GlowMenuChoice::key(GlowKey key, const GlowMenuLayout& layout) {
    const int last = static_cast<int>(layout.texts.size()) - 1;
    const int page = std::max(1, layout.visibleRows);
    switch (key) {
    case GlowKey::up:
        chosen -= 1;
        break;
    case GlowKey::down:
        chosen += 1;
        break;
    case GlowKey::pageUp:
        chosen -= page;
        break;
    case GlowKey::pageDown:
        chosen += page;
        break;
    case GlowKey::home:
        chosen = 0;
        break;
    case GlowKey::end:
        chosen = last;
        break;
    default:
        return false;
    }
    // Steps past either end stop there without wrapping; an empty list, where last is -1, gives 0.
    chosen = std::clamp(chosen, 0, std::max(0, last));
    show(layout);
    return true;
}

// The choice stays put and may leave the view; the next movement key scrolls back to it through
// show.
void GlowMenuChoice::scroll(int rows, const GlowMenuLayout& layout) {
    const int lastFirst = std::max(0, static_cast<int>(layout.texts.size()) - layout.visibleRows);
    firstShown = std::clamp(firstShown + rows, 0, lastFirst);
}

int GlowMenuChoice::itemAtRow(int row, const GlowMenuLayout& layout) const {
    if (row < 0 || row >= layout.visibleRows)
        return -1;
    const int item = firstShown + row;
    return item < static_cast<int>(layout.texts.size()) ? item : -1;
}

} // namespace glow
