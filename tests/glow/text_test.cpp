#include <gtest/gtest.h>

#include <string>
#include <vector>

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

} // namespace
