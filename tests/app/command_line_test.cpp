#include "app/command_line.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace {

struct Args {
    Args(std::initializer_list<const char*> list) : argv{"veldrune"} {
        argv.insert(argv.end(), list);
    }
    int argc() const { return static_cast<int>(argv.size()); }
    std::vector<const char*> argv;
};

TEST(CommandLine, HelpAndVersionAreTheOnlyOptionsOfOurOwn) {
    struct Case {
        Args args;
        CommandLineAction expected;
    };
    const Case cases[] = {
        {{}, CommandLineAction::Run},
        {{"-geometry", "800x600+0+0", "-sync"}, CommandLineAction::Run},
        {{"--help"}, CommandLineAction::PrintHelp},
        {{"--version"}, CommandLineAction::PrintVersion},
        {{"-display", ":0", "--version", "--help"}, CommandLineAction::PrintVersion},
        {{"--help", "--version"}, CommandLineAction::PrintHelp},
        {{"-help"}, CommandLineAction::Run},
        {{"--helpme"}, CommandLineAction::Run},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(commandLineAction(c.args.argc(), c.args.argv.data()), c.expected)
            << (c.args.argc() > 1 ? c.args.argv[1] : "(none)");
    }
}

// GLUT's rules: the last -geometry counts; a size needs both numbers and a
// position both offsets; a negative offset places the window's far edge.
TEST(CommandLine, GeometryGivesTheMainWindowWhatTheUserAskedFor) {
    constexpr int kScreenWidth = 1280;
    constexpr int kScreenHeight = 1024;
    struct Case {
        Args args;
        WindowPlacement expected;
    };
    const Case cases[] = {
        {{}, {-1, -1, 640, 480}},
        {{"-geometry", "800x600+50+620"}, {50, 620, 800, 600}},
        {{"-geometry", "320x200"}, {-1, -1, 320, 200}},
        {{"-geometry", "+30+40"}, {30, 40, 640, 480}},
        {{"-geometry", "-10-20"}, {1280 - 10 - 640, 1024 - 20 - 480, 640, 480}},
        {{"-geometry", "300x100-0+5"}, {1280 - 300, 5, 300, 100}},
        {{"-geometry", "=200x150+1+2"}, {1, 2, 200, 150}},
        {{"-geometry", "800"}, {-1, -1, 640, 480}},
        {{"-geometry", "+30"}, {-1, -1, 640, 480}},
        {{"-geometry", "nonsense"}, {-1, -1, 640, 480}},
        {{"-geometry", "800x600+1+1", "-geometry", "+7+8"}, {7, 8, 640, 480}},
        {{"-display", "-geometry"}, {-1, -1, 640, 480}},
        {{"-geometry"}, {-1, -1, 640, 480}},
        // Past X's 16-bit coordinates, or past int, or an empty size: refused
        // whole, an earlier -geometry included.
        {{"-geometry", "2147483647x10-2147483647+0"}, {-1, -1, 640, 480}},
        {{"-geometry", "300x200+5+5", "-geometry", "99999999999x10"}, {-1, -1, 640, 480}},
        {{"-geometry", "32768x10"}, {-1, -1, 640, 480}},
        {{"-geometry", "+0-4294967297"}, {-1, -1, 640, 480}},
        {{"-geometry", "0x480+1+1"}, {-1, -1, 640, 480}},
        // The largest values X takes; a far edge beyond X's range is clamped.
        {{"-geometry", "32767x32767+32767+32767"}, {32767, 32767, 32767, 32767}},
        {{"-geometry", "32767x32767-32767-32767"}, {-32768, -32768, 32767, 32767}},
        {{"-geometry", "0000000000640x00480-0-0"}, {1280 - 640, 1024 - 480, 640, 480}},
    };
    for (const Case& c : cases) {
        const GeometryRequest request = geometryRequest(c.args.argc(), c.args.argv.data());
        const WindowPlacement p = mainWindowPlacement(request, kScreenWidth, kScreenHeight);
        const std::string name = c.args.argc() > 2 ? c.args.argv[2] : "(none)";
        EXPECT_EQ(p.x, c.expected.x) << name;
        EXPECT_EQ(p.y, c.expected.y) << name;
        EXPECT_EQ(p.width, c.expected.width) << name;
        EXPECT_EQ(p.height, c.expected.height) << name;
    }
}

// A refused value is named so that the program can say which; a taken one
// leaves nothing to report.
TEST(CommandLine, RefusedGeometryIsNamed) {
    const Args refused{"-geometry", "2147483647x10-2147483647+0"};
    EXPECT_STREQ(geometryRequest(refused.argc(), refused.argv.data()).refused,
                 "2147483647x10-2147483647+0");
    const Args taken{"-geometry", "99999999999x10", "-geometry", "800x600"};
    EXPECT_EQ(geometryRequest(taken.argc(), taken.argv.data()).refused, nullptr);
}

} // namespace
