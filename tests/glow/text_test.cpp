#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixed_metrics.h"
#include "glow/text.h"

namespace {

TEST(FormatValue, FormatsOneDouble) {
    struct Case {
        const char* templ;
        double value;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"Zoom:\n%.0f", 10, "Zoom:\n10"},
        {"%.0f", 1, "1"},
        {"%.2f", 0.1f, "0.10"},
        {"Damping Coefficient:\n%.6f", 0.01f, "Damping Coefficient:\n0.010000"},
        {"X\n%.2f", 0.5, "X\n0.50"},
        {"%5.1e%%", 12345, "1.2e+04%"},
        {"%lf", 2.5, "2.500000"},
        {"no value", 3, "no value"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(glow::formatValue(c.templ, c.value), c.expected) << c.templ;
}

// Templates that would read anything but one double are shown as they stand.
TEST(FormatValue, RefusesOtherConversions) {
    for (const char* templ : {"%s", "%d", "%f and %f", "%n", "%*f", "%.2Lf", "50%"})
        EXPECT_EQ(glow::formatValue(templ, 1.0), templ);
}

TEST(FormatValue, BoundsLongResults) {
    EXPECT_EQ(glow::formatValue("%.300f", 1.0).size(), 255u);
}

TEST(SplitLines, BreaksAtEachNewline) {
    using Lines = std::vector<std::string>;
    EXPECT_EQ(glow::splitLines("Veldrune\n\nby Orrelan\n"), (Lines{"Veldrune", "", "by Orrelan"}));
    EXPECT_EQ(glow::splitLines("Zoom:\n10"), (Lines{"Zoom:", "10"}));
    EXPECT_EQ(glow::splitLines("one"), (Lines{"one"}));
    EXPECT_EQ(glow::splitLines("\n"), (Lines{""}));
    EXPECT_EQ(glow::splitLines(""), Lines{});
}

// Latin-1 where the fonts have the character, '?' for anything else,
// including each byte of malformed UTF-8.
TEST(Latin1FromUtf8, KeepsWhatTheFontsDrawAndMarksTheRest) {
    struct Case {
        std::string utf8;
        std::string latin1;
    };
    const Case cases[] = {
        {"my pic \xC3\xBC \"q\"", "my pic \xFC \"q\""},
        {"\xC2\xA0\xC2\xA9\xC3\x80\xC3\xBF", "\xA0\xA9\xC0\xFF"},
        {"cloth (2)\n\t", "cloth (2)\n\t"},
        {"\xC2\x80\xC2\x9F", "??"},                          // C1 controls: no glyphs
        {"\xC4\x80 \xE2\x82\xAC \xF0\x9F\x98\x80", "? ? ?"}, // past Latin-1
        {"\xFC.png", "?.png"},                               // a Latin-1 byte, not UTF-8
        {"\xC3", "?"},                                       // cut at the end
        {"\xE2\x82x", "??x"},                                // cut in the middle
        {"\x80\xBF", "??"},                                  // stray continuation bytes
        {"\xC0\xAF\xE0\x80\xAF", "?????"},                   // overlong forms
        {"\xED\xA0\x80", "???"},                             // a surrogate
        {"\xF4\x90\x80\x80\xF5\xFF", "??????"},              // past U+10FFFF
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(glow::latin1FromUtf8(c.utf8), c.latin1) << c.utf8;
}

// Cut at whole characters, measured as the fonts draw them: 7 pixels each
// (an "\xC3\xBC" is one character).
TEST(ElideToWidth, CutsAtWholeCharactersWithAnEllipsis) {
    const FixedMetrics metrics;
    struct Case {
        std::string line;
        int width;
        std::string expected;
    };
    const Case cases[] = {
        {"cloth", 35, "cloth"},
        {"cloth (2)", 56, "cloth..."},
        {"cloth (2)", 62, "cloth..."},
        {"\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC", 28, "\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC"},
        {"\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBCxy", 35, "\xC3\xBC\xC3\xBC..."},
        // The euro sign is one '?'; its first two bytes alone would be two.
        {"\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xACxy", 28, "\xE2\x82\xAC..."},
        {"abcdef", 20, "..."},
        {"abcdef", 0, "..."},
        {"", 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(glow::elideToWidth(c.line, c.width, metrics), c.expected) << c.line;
}

} // namespace
