// The toolkit's font and scale without a display; needs the fonts the tests
// install (fonts-dejavu-core, and fonts-wqy-microhei for CJK).
#include <gtest/gtest.h>

#include <string>

#include "glow/font.h"
#include "glow/scale.h"
#include "glow/text.h"

namespace {

const char* const cjk = "\xE5\xB8\x83\xE6\x96\x99"; // 布料

TEST(ParseScale, TakesTheFirstSourceThatHoldsANumber) {
    struct Case {
        const char* veldrune;
        const char* gdk;
        const char* resources;
        double scale;
    };
    const Case cases[] = {
        {nullptr, nullptr, "", 1.0},
        {"2", "3", "Xft.dpi:\t288\n", 2.0},
        {nullptr, "2", "Xft.dpi:\t288\n", 2.0},
        {nullptr, nullptr, "Xft.antialias:\t1\nXft.dpi:\t192\nXft.hinting:\t1\n", 2.0},
        {nullptr, nullptr, "Xft.dpi :  144", 1.5},
        {nullptr, nullptr, "Xft.dpi:\t96\nXft.dpi:\t120\n", 1.25}, // the last one wins
        {nullptr, nullptr, "Xft.dpix:\t192\nXft.dpi\n*dpi:\t192\n", 1.0},
        {"1.3", nullptr, "", 1.25}, // quarters
        {"1.4", nullptr, "", 1.5},
        {" 2.5 ", nullptr, "", 2.5},
        {"0.5", nullptr, "", 1.0}, // at least 1
        {"", "2", "", 2.0},        // an empty or unreadable value is passed over
        {"abc", "2x", "Xft.dpi:\t192", 2.0},
        {"-2", "0", "", 1.0},
        {"nan", "inf", "", 1.0},
        {"1e9", nullptr, "", glow::maxScale},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(glow::parseScale(c.veldrune, c.gdk, c.resources), c.scale)
            << (c.veldrune ? c.veldrune : "-") << " " << (c.gdk ? c.gdk : "-") << " "
            << c.resources;
    }
}

// Characters the first font lacks come from a font that has them, not as
// its "missing" glyph (index 0).
TEST(Font, FallsBackPerCharacter) {
    const glow::GlowFontMetrics font(1.0);
    const glow::GlowShapedLine mixed = font.shape(std::string(cjk) + ".jpg");
    ASSERT_EQ(mixed.glyphs.size(), 6u);
    for (const glow::GlowPlacedGlyph& g : mixed.glyphs)
        EXPECT_NE(g.glyph, 0u);
    EXPECT_NE(mixed.glyphs[0].font, 0u);
    EXPECT_EQ(mixed.glyphs[0].font, mixed.glyphs[1].font);
    EXPECT_EQ(mixed.glyphs[5].font, 0u); // "g" from the first font
    // Pen positions run left to right; CJK glyphs are about an em wide.
    for (size_t i = 1; i < mixed.glyphs.size(); ++i)
        EXPECT_GT(mixed.glyphs[i].x, mixed.glyphs[i - 1].x);
    EXPECT_GE(font.textWidth(cjk), 2 * glow::baseFontPixels - 2);
    EXPECT_EQ(mixed.width, font.textWidth(std::string(cjk) + ".jpg"));
}

// Malformed UTF-8 is shaped, one replacement glyph per bad byte, and takes
// room: a name read from a file is never lost from sight.
TEST(Font, ShapesMalformedBytes) {
    const glow::GlowFontMetrics font(1.0);
    EXPECT_EQ(font.shape("a\xFF\xFE"
                         "b")
                  .glyphs.size(),
              4u);
    EXPECT_GT(font.textWidth("\xFF"), 0);
    EXPECT_EQ(font.textWidth(""), 0);
}

// At scale 2 the font is twice the size: lines twice as tall, text about
// twice as wide.
TEST(Font, FollowsTheScale) {
    const glow::GlowFontMetrics one(1.0), two(2.0);
    EXPECT_NEAR(two.lineHeight(), 2 * one.lineHeight(), 2);
    EXPECT_NEAR(two.ascent(), 2 * one.ascent(), 2);
    const std::string line = "Damping Coefficient: " + std::string(cjk);
    EXPECT_NEAR(two.textWidth(line), 2 * one.textWidth(line), 0.05 * two.textWidth(line));
    EXPECT_EQ(two.px(10), 20);
    EXPECT_EQ(glow::GlowFontMetrics(1.25).px(1), 1);
    EXPECT_EQ(glow::GlowFontMetrics(1.25).px(10), 13);
}

// With the real font the cut is the longest that fits as measured: one more
// character would not.
TEST(Font, ElisionFitsAsMeasured) {
    const glow::GlowFontMetrics font(1.0);
    std::string name;
    for (int i = 0; i < 33; ++i)
        name += std::string(cjk) + "cloth-";
    for (int bound : {1, 40, 97, 300}) {
        const std::string cut = glow::elideToWidth(name, bound, font);
        ASSERT_TRUE(cut.ends_with("...")) << bound;
        const std::string kept = cut.substr(0, cut.size() - 3);
        ASSERT_TRUE(name.starts_with(kept)) << bound;
        if (!kept.empty()) {
            EXPECT_LE(font.textWidth(cut), bound) << bound;
        }
        char32_t c = 0;
        const size_t next = glow::decodeUtf8(std::string_view(name).substr(kept.size()), c);
        EXPECT_GT(font.textWidth(name.substr(0, kept.size() + next) + "..."), bound) << bound;
    }
    EXPECT_EQ(glow::elideToWidth("cloth", 1000, font), "cloth");
}

} // namespace
