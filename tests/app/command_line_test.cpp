/*
 * Runs tables of argument lists through the three stages of reading a command line and compares
 * each outcome with the one written beside it. commandLineAction decides whether to run, print or
 * refuse; planSession moves the session options into a SessionPlan and shortens the argument
 * array; geometryRequest and mainWindowPlacement turn -geometry into a window rectangle. Each case
 * builds its arguments, outputs and message strings afresh, so no case depends on an earlier one.
 * The checks are EXPECTs, so a failing row is reported and the rest of the table still runs.
 */
#include "app/command_line.h"
#include "app/session_start.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

struct Args {
    // Puts the program name at index 0, so a case lists just what follows it and an empty list
    // gives argc() 1. The vector holds bare pointers and no closing null: the strings must outlive
    // it, as literals do, and a reader has to stop at argc().
    Args(std::initializer_list<const char*> list) : argv{"veldrune"} {
        argv.insert(argv.end(), list);
    }
    int argc() const { return static_cast<int>(argv.size()); }
    std::vector<const char*> argv;
};

// Read from left to right: the first of --help, --version and a fault
// decides; an option's value is never read as an option.
TEST(CommandLine, HelpVersionOrTheFirstFaultDecides) {
    // refusal is the whole message expected, and stays empty for a line that is not refused.
    struct Case {
        Args args;
        CommandLineAction expected;
        std::string refusal;
    };
    // The common tail of the -geometry refusals. It opens with the quote that closes the value, so
    // "-geometry 'abc" plus this tail quotes abc exactly as typed. It is a std::string because two
    // literals cannot be joined with +.
    const std::string geometryFault =
        "' is not WIDTHxHEIGHT, {+-}X{+-}Y or both, with sizes from 1 and numbers up to 32767";
    // Rows that look alike differ in one rule. "--record --help" runs because --help is the file
    // name there, whereas "-display :0 --version --help" steps over :0 and stops at --version. For
    // the suggestions, --helpme is two letters from --help and still gets one; --helpmenow is five
    // away and gets the general hint. In "+0-4294967297" the offset is 2^32 + 1, which would pass
    // as 1 if it were cut to 32 bits, so the range has to be checked before narrowing.
    const Case cases[] = {
        {{}, CommandLineAction::Run, ""},
        {{"-geometry", "800x600+0+0", "-sync", "-iconic", "-gldebug", "-direct"},
         CommandLineAction::Run,
         ""},
        {{"-display", ":0", "-indirect", "--record", "r.vrec", "--overwrite"},
         CommandLineAction::Run,
         ""},
        {{"--replay", "r.vrec", "--texture-dir", "t", "--size", "64x48", "--no-check", "--fps",
          "30", "--frames", "f", "--video", "v.mkv"},
         CommandLineAction::Run,
         ""},
        {{"--help"}, CommandLineAction::PrintHelp, ""},
        {{"--version"}, CommandLineAction::PrintVersion, ""},
        {{"-display", ":0", "--version", "--help"}, CommandLineAction::PrintVersion, ""},
        {{"--help", "--version", "--bogus"}, CommandLineAction::PrintHelp, ""},
        {{"--record", "--help"}, CommandLineAction::Run, ""},
        // An unknown option names the nearest known one within two edits
        // (a swap of neighbours is one), of the name before any '='.
        {{"--reply", "x.vrec", "--help"},
         CommandLineAction::Refuse,
         "unknown option '--reply' (did you mean --replay?)"},
        {{"-help"}, CommandLineAction::Refuse, "unknown option '-help' (did you mean --help?)"},
        {{"--hepl"}, CommandLineAction::Refuse, "unknown option '--hepl' (did you mean --help?)"},
        {{"--helpme"},
         CommandLineAction::Refuse,
         "unknown option '--helpme' (did you mean --help?)"},
        {{"--vidoe=v.mkv"},
         CommandLineAction::Refuse,
         "unknown option '--vidoe=v.mkv' (did you mean --video?)"},
        {{"help"}, CommandLineAction::Refuse, "unexpected argument 'help' (did you mean --help?)"},
        {{"--helpmenow"},
         CommandLineAction::Refuse,
         "unknown option '--helpmenow' (veldrune --help lists the options)"},
        {{"-"},
         CommandLineAction::Refuse,
         "unknown option '-' (veldrune --help lists the options)"},
        {{"picture.png"},
         CommandLineAction::Refuse,
         "unexpected argument 'picture.png' (veldrune --help lists the options)"},
        {{""},
         CommandLineAction::Refuse,
         "unexpected argument '' (veldrune --help lists the options)"},
        // GNU's --option=value for Veldrune's own options; GLUT reads its
        // own whole, and a flag takes no value.
        {{"--record=r.vrec", "--fps=60", "--size=64x48", "--frames=", "--replay=p.vrec"},
         CommandLineAction::Run,
         ""},
        {{"--overwrite=yes"}, CommandLineAction::Refuse, "--overwrite takes no value, not 'yes'"},
        {{"-geometry=800x600"},
         CommandLineAction::Refuse,
         "unknown option '-geometry=800x600' (did you mean -geometry?)"},
        {{"-sync", "-display"}, CommandLineAction::Refuse, "-display needs a value"},
        {{"--fps"}, CommandLineAction::Refuse, "--fps needs a value"},
        {{"-geometry", "abc"}, CommandLineAction::Refuse, "-geometry 'abc" + geometryFault},
        {{"-geometry", "800"}, CommandLineAction::Refuse, "-geometry '800" + geometryFault},
        {{"-geometry", "+30"}, CommandLineAction::Refuse, "-geometry '+30" + geometryFault},
        {{"-geometry", "0x480"}, CommandLineAction::Refuse, "-geometry '0x480" + geometryFault},
        {{"-geometry", "800x600+1+1x"},
         CommandLineAction::Refuse,
         "-geometry '800x600+1+1x" + geometryFault},
        {{"-geometry", "32768x10"},
         CommandLineAction::Refuse,
         "-geometry '32768x10" + geometryFault},
        {{"-geometry", "+0-4294967297"},
         CommandLineAction::Refuse,
         "-geometry '+0-4294967297" + geometryFault},
        {{"-direct", "-indirect"},
         CommandLineAction::Refuse,
         "-direct and -indirect cannot go together"},
    };
    for (const Case& c : cases) {
        std::string refusal;
        // The label is just the first argument, so rows that start alike, such as the -geometry
        // ones, share it; the values printed on failure tell them apart.
        const std::string name = c.args.argc() > 1 ? c.args.argv[1] : "(none)";
        EXPECT_EQ(commandLineAction(c.args.argc(), c.args.argv.data(), refusal), c.expected)
            << name;
        // Compared for accepted lines too: they must leave the string empty.
        EXPECT_EQ(refusal, c.refusal) << name;
    }
}

// planSession takes Veldrune's options out of the arguments, in either form,
// each into its own field, and leaves GLUT's (with their values) for GLUT;
// an option given without what it goes with is refused.
TEST(SessionOptions, EachReachesItsFieldAndGlutKeepsItsOwn) {
    // left is what GLUT should still find after the program name. It is compared only in rows
    // whose error is empty, so the {} in a refused row claims nothing.
    struct Case {
        Args args;
        std::vector<std::string> left;
        std::string error;
    };
    const Case cases[] = {
        {{"--record=r.vrec", "-display", ":0", "--overwrite"}, {"-display", ":0"}, ""},
        {{"-display", "--record", "--record", "r.vrec", "-iconic"},
         {"-display", "--record", "-iconic"},
         ""},
        {{"--frames", "f"}, {}, "--frames goes with --replay"},
        {{"--record", "r.vrec", "--size=64x48"},
         {},
         "--size goes with --replay and --video or --frames"},
        {{"--record", "r.vrec", "--every-frame"},
         {},
         "--every-frame goes with --replay and --video or --frames"},
        {{"--overwrite"}, {}, "--overwrite goes with --record, --frames or --video"},
        {{"--record="}, {}, "--record needs a non-empty value"},
        {{"--record"}, {}, "--record needs a value"},
        {{"--record", "r.vrec", "--replay", "p.vrec"},
         {},
         "--record and --replay cannot go together"},
        {{"--fps=0"}, {}, "--fps takes a whole number of frames a second from 1 to 1000, not '0'"},
        {{"--size", "64x"},
         {},
         "--size takes WIDTHxHEIGHT in pixels, each from 1 to 32767, not '64x'"},
    };
    for (const Case& c : cases) {
        std::vector<char*> argv;
        // planSession takes writable char pointers, so the literals are copied into strings that
        // own their text. argv points into these strings: words must not grow or shrink once the
        // pointers are taken.
        std::vector<std::string> words(c.args.argv.begin(), c.args.argv.end());
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        // The closing null that main's argv has; argc below is taken from words and so does not
        // count it.
        argv.push_back(nullptr);
        int argc = static_cast<int>(words.size());
        SessionPlan plan;
        std::string error;
        const std::string name = words.size() > 1 ? words[1] : "(none)";
        // True is expected exactly when the row names no error.
        EXPECT_EQ(planSession(argc, argv.data(), plan, error), c.error.empty()) << name;
        EXPECT_EQ(error, c.error) << name;
        if (!c.error.empty()) {
            continue;
        }
        // The checks from here on are shared by the accepted rows, so a new one must also record
        // to r.vrec, and may give --overwrite only if its first argument is --record=r.vrec.
        EXPECT_EQ(plan.options.recordPath, "r.vrec") << name;
        EXPECT_EQ(plan.options.overwrite, name == "--record=r.vrec") << name;
        // argc is now the shortened count. In the first row it falls from 5 to 3: the program
        // name, -display and :0.
        std::vector<std::string> left(argv.begin() + 1, argv.begin() + argc);
        EXPECT_EQ(left, c.left) << name;
        // The null has to move down with the count, to argv[3] in the first row, or code that
        // reads up to the null would run on into stale entries.
        EXPECT_EQ(argv[static_cast<std::size_t>(argc)], nullptr) << name;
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
    // A position of -1, -1 with 640 x 480 is the answer when nothing usable was asked for. Text
    // that commandLineAction refuses, such as "800", gives that here instead of an error. "-10-20"
    // puts the left edge at 1280 - 10 - 640 = 630 and the top at 1024 - 20 - 480 = 524. "-0"
    // differs from "+0": it sets the window against the far edge. "+7+8" after a full geometry
    // falls back to 640 x 480, not to the earlier 800 x 600. With 32767 as size and negative
    // offset, x would be 1280 - 65534 = -64254, hence the clamp to -32768.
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
        // The request is read without the screen size; the second call brings it in, since a
        // negative offset can be resolved only against it. Fixed sizes keep the expected numbers
        // independent of the display the tests run on.
        const GeometryRequest request = geometryRequest(c.args.argc(), c.args.argv.data());
        const WindowPlacement p = mainWindowPlacement(request, kScreenWidth, kScreenHeight);
        // Labelled by the second argument, the geometry text, as the first is -geometry in nearly
        // all rows.
        const std::string name = c.args.argc() > 2 ? c.args.argv[2] : "(none)";
        EXPECT_EQ(p.x, c.expected.x) << name;
        EXPECT_EQ(p.y, c.expected.y) << name;
        EXPECT_EQ(p.width, c.expected.width) << name;
        EXPECT_EQ(p.height, c.expected.height) << name;
    }
}

} // namespace
