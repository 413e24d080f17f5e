// Where the popup's menu goes and what it shows: placement on the monitor,
// the ellipsis past two fifths of its width, scrolling past its height.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixed_metrics.h"
#include "glow/menu_layout.h"

namespace {

using glow::GlowMenuLayout;
using glow::GlowRect;

constexpr int row = 15 + 2 * GlowMenuLayout::basePaddingY; // FixedMetrics' line
constexpr int border = GlowMenuLayout::baseBorder;
const GlowRect screen{0, 0, 1280, 1024};

// Below the button where it fits, else above it; moved sideways into the
// monitor; as wide as the button at least, as wide as its widest item.
TEST(MenuLayout, PlacedInsideTheMonitor) {
    const std::vector<std::string> two{"carpet", "red"};
    struct Case {
        const char* what;
        GlowRect anchor;
        GlowRect monitor;
        std::vector<std::string> items;
        GlowRect expected;
    };
    const int h = 2 * row + 2 * border;
    const std::vector<Case> cases{
        {"below", {100, 100, 160, 26}, screen, two, {100, 126, 160, h}},
        {"above at the bottom", {100, 1000, 160, 24}, screen, two, {100, 1000 - h, 160, h}},
        {"past the right edge", {1200, 100, 160, 26}, screen, two, {1120, 126, 160, h}},
        {"past the left edge", {-50, 100, 160, 26}, screen, two, {0, 126, 160, h}},
        {"button below the monitor", {100, 1100, 160, 26}, screen, two, {100, 1024 - h, 160, h}},
        {"button above the monitor", {100, -100, 160, 26}, screen, two, {100, 0, 160, h}},
        {"on a second monitor",
         {1250, 100, 160, 26},
         {1280, 0, 1920, 1080},
         two,
         {1280, 126, 160, h}},
        {"wider than the button",
         {100, 100, 160, 26},
         screen,
         {"a", std::string(30, 'w')},
         {100, 126, 30 * 7 + 2 * (GlowMenuLayout::basePaddingX + border), h}},
    };
    for (const Case& c : cases) {
        const GlowMenuLayout layout =
            glow::layOutMenu(c.items, c.anchor, c.monitor, FixedMetrics{});
        EXPECT_EQ(layout.window, c.expected) << c.what;
        EXPECT_EQ(layout.visibleRows, 2) << c.what;
        EXPECT_FALSE(layout.scrolls()) << c.what;
    }
}

// An item is cut with an ellipsis to two fifths of the monitor's width; the
// others stay whole.
TEST(MenuLayout, LongItemsCutToTwoFifthsOfTheMonitor) {
    const std::vector<std::string> items{"carpet", std::string(200, 'n')};
    const GlowMenuLayout layout =
        glow::layOutMenu(items, {1100, 100, 160, 26}, screen, FixedMetrics{});
    const int textBound = 1280 * 2 / 5 - 2 * GlowMenuLayout::basePaddingX;
    EXPECT_EQ(layout.texts[0], "carpet");
    EXPECT_LE(static_cast<int>(layout.texts[1].size()) * 7, textBound);
    EXPECT_GT(static_cast<int>(layout.texts[1].size() + 1) * 7, textBound);
    EXPECT_EQ(layout.texts[1].substr(layout.texts[1].size() - 3), "...");
    EXPECT_LE(layout.window.right(), screen.right());
    EXPECT_LE(layout.window.width, 1280 * 2 / 5 + 2 * border);
}

// Taller than the monitor: as many rows as fit, inside it, scrolled so that
// the chosen item shows; the keys move the choice and the rows with it.
TEST(MenuLayout, TallMenuScrollsWithTheChoice) {
    std::vector<std::string> items;
    for (int i = 0; i < 100; ++i)
        items.push_back("item " + std::to_string(i));
    const GlowMenuLayout layout =
        glow::layOutMenu(items, {100, 500, 160, 26}, screen, FixedMetrics{});
    const int fit = (1024 - 2 * border) / row;
    ASSERT_EQ(layout.visibleRows, fit);
    EXPECT_TRUE(layout.scrolls());
    EXPECT_EQ(layout.window.height, fit * row + 2 * border);
    EXPECT_GE(layout.window.y, 0);
    EXPECT_LE(layout.window.bottom(), 1024);

    glow::GlowMenuChoice choice(70, layout);
    EXPECT_EQ(choice.firstShown, 70 - fit + 1);
    EXPECT_EQ(choice.itemAtRow(fit - 1, layout), 70);
    struct Step {
        glow::GlowKey key;
        int chosen;
        int firstShown;
    };
    const std::vector<Step> steps{
        {glow::GlowKey::home, 0, 0},
        {glow::GlowKey::up, 0, 0},
        {glow::GlowKey::end, 99, 100 - fit},
        {glow::GlowKey::down, 99, 100 - fit},
        {glow::GlowKey::pageUp, 99 - fit, 99 - fit},
        {glow::GlowKey::pageDown, 99, 100 - fit},
    };
    for (const Step& s : steps) {
        EXPECT_TRUE(choice.key(s.key, layout));
        EXPECT_EQ(choice.chosen, s.chosen) << static_cast<int>(s.key);
        EXPECT_EQ(choice.firstShown, s.firstShown) << static_cast<int>(s.key);
    }
    EXPECT_FALSE(choice.key(glow::GlowKey::tab, layout));
    choice.scroll(-1000, layout);
    EXPECT_EQ(choice.firstShown, 0);
    choice.scroll(1000, layout);
    EXPECT_EQ(choice.firstShown, 100 - fit);
    EXPECT_EQ(choice.itemAtRow(fit, layout), -1);
}

// FixedMetrics at scale 2: text and every size twice as large.
struct DoubleMetrics final : glow::GlowTextMetrics {
    int textWidth(std::string_view line) const override {
        return 2 * FixedMetrics{}.textWidth(line);
    }
    int lineHeight() const override { return 2 * FixedMetrics{}.lineHeight(); }
    int ascent() const override { return 2 * FixedMetrics{}.ascent(); }
    double scale() const override { return 2.0; }
};

// At scale 2, on a monitor and under a button twice as large, the menu is
// the same one twice as large: rows, border, padding, place.
TEST(MenuLayout, ScalesWithTheMetrics) {
    const std::vector<std::string> items{"carpet", std::string(30, 'w'), std::string(200, 'n')};
    const GlowMenuLayout one =
        glow::layOutMenu(items, {1100, 990, 160, 26}, screen, FixedMetrics{});
    const GlowMenuLayout two =
        glow::layOutMenu(items, {2200, 1980, 320, 52}, {0, 0, 2560, 2048}, DoubleMetrics{});
    const GlowRect& w = one.window;
    EXPECT_EQ(two.window, (GlowRect{2 * w.x, 2 * w.y, 2 * w.width, 2 * w.height}));
    EXPECT_EQ(two.rowHeight, 2 * one.rowHeight);
    EXPECT_EQ(two.border, 2 * one.border);
    EXPECT_EQ(two.paddingX, 2 * one.paddingX);
    EXPECT_EQ(two.texts, one.texts);
}

// Rows under the pointer: none on the border or outside.
TEST(MenuLayout, RowsUnderThePointer) {
    const GlowMenuLayout layout =
        glow::layOutMenu({"a", "b", "c"}, {0, 0, 160, 26}, screen, FixedMetrics{});
    EXPECT_EQ(layout.rowAt(10, border), 0);
    EXPECT_EQ(layout.rowAt(10, border + row), 1);
    EXPECT_EQ(layout.rowAt(10, border + 3 * row - 1), 2);
    EXPECT_EQ(layout.rowAt(10, border + 3 * row), -1);
    EXPECT_EQ(layout.rowAt(10, border - 1), -1);
    EXPECT_EQ(layout.rowAt(-5, border + 1), -1);
    EXPECT_EQ(layout.rowAt(160, border + 1), -1);
}

} // namespace
