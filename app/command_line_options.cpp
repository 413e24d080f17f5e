/*
 * Holds the table of options and looks names up in it: exactly, or by the nearest spelling for a
 * name that matches nothing. A session option carries a function that checks its value and stores
 * it in SessionOptions, or returns false with the reason. The other options, such as --help and
 * GLUT's, are only described here. The table is constant, so the pointers into it that lookups
 * hand out stay good until the program ends.
 */
#include "app/command_line_options.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <numeric>
#include <vector>

#include "record/frame_pace.h"
#include "record/session.h"

namespace {

// Farther than this, a name is no typo of another.
constexpr std::size_t kMostEdits = 2;

// Takes any text, even an empty one, so the options that use it never refuse a value.
bool setText(std::string& field, const std::string& value) {
    field = value;
    return true;
}

// std::from_chars skips no spaces and takes no plus sign, so " 30" and "+30" are refused.
bool parseFps(SessionOptions& options, const std::string& value, std::string& error) {
    int fps = 0;
    const auto [end, status] = std::from_chars(value.data(), value.data() + value.size(), fps);
    // The end test catches trailing text: "29.97" reads as 29 and `end` stops at the dot. A number
    // too big for an int comes back as an error status, and "-5" parses but falls below 1.
    if (status != std::errc() || end != value.data() + value.size() || fps < 1 ||
        fps > kMaximumOutputFps) {
        error = "--fps takes a whole number of frames a second from 1 to " +
                std::to_string(kMaximumOutputFps) + ", not '" + value + "'";
        return false;
    }
    options.fps = fps;
    return true;
}

bool parseSize(SessionOptions& options, const std::string& value, std::string& error) {
    const char* first = value.data();
    const char* last = first + value.size();
    int width = 0;
    int height = 0;
    const auto [cross, widthStatus] = std::from_chars(first, last, width);
    // For "1920x1080" the width reads as 1920 and `cross` points at the 'x'. `cross != last` must
    // come before `*cross`: for "1920" alone, `cross` is already the end of the text.
    bool good = widthStatus == std::errc() && cross != last && *cross == 'x';
    if (good) {
        // The height must use up the rest of the text; "1920x" leaves nothing to read, which
        // from_chars reports as an error.
        const auto [end, heightStatus] = std::from_chars(cross + 1, last, height);
        good = heightStatus == std::errc() && end == last && width >= 1 && height >= 1 &&
               width <= kMaximumSessionSide && height <= kMaximumSessionSide;
    }
    if (!good) {
        error = "--size takes WIDTHxHEIGHT in pixels, each from 1 to " +
                std::to_string(kMaximumSessionSide) + ", not '" + value + "'";
        return false;
    }
    // Stored together, so a refused size changes neither side.
    options.renderWidth = width;
    options.renderHeight = height;
    return true;
}

using O = SessionOptions;
using N = OptionNeeds;

// In the order the help lists them.
constexpr ProgramOption kOptions[] = {
    {"--help", nullptr, "print this help and exit", false, nullptr, N::Nothing},
    {"--version", nullptr, "print the version and exit", false, nullptr, N::Nothing},
    {"--record", "FILE",
     "write the session to FILE as it runs; an existing FILE\n"
     "is refused unless --overwrite is given",
     false, [](O& o, const std::string& v, std::string&) { return setText(o.recordPath, v); },
     N::Nothing},
    {"--overwrite", nullptr,
     "let --record, --frames and --video replace files already\n"
     "there",
     false, [](O& o, const std::string&, std::string&) { return o.overwrite = true; },
     N::RecordOrOutput},
    {"--replay", "FILE",
     "play a recorded session again, frame for frame; exits 0\n"
     "when every frame matched, 1 at the first difference",
     false, [](O& o, const std::string& v, std::string&) { return setText(o.replayPath, v); },
     N::Nothing},
    {"--texture-dir", "DIR",
     "with --replay: look for a texture file missing at its\n"
     "recorded path by its name in DIR (taken only when its\n"
     "content matches the recording)",
     false, [](O& o, const std::string& v, std::string&) { return setText(o.textureDir, v); },
     N::Replay},
    {"--frames", "DIR", "with --replay: the frames as DIR/frame-NNNNNN.png", false,
     [](O& o, const std::string& v, std::string&) { return setText(o.framesDir, v); }, N::Replay},
    {"--video", "FILE",
     "with --replay: the frames into a video through ffmpeg;\n"
     "an existing FILE is refused unless --overwrite is given",
     false, [](O& o, const std::string& v, std::string&) { return setText(o.videoPath, v); },
     N::Replay},
    {"--fps", "N",
     "frames a second of --frames and --video (default 60):\n"
     "one for each 1/N s of the session's own time, the last\n"
     "frame drawn by then",
     false, parseFps, N::Replay},
    {"--every-frame", nullptr,
     "with --frames or --video: one for each frame drawn\n"
     "instead (sessions of versions 1 and 2 always do)",
     false, [](O& o, const std::string&, std::string&) { return o.everyFrame = true; },
     N::ReplayOutput},
    {"--size", "WxH", "with --frames or --video: draw every frame at this size", false, parseSize,
     N::ReplayOutput},
    {"--no-check", nullptr,
     "with --replay: draw the frames without comparing them\n"
     "with the recording",
     false, [](O& o, const std::string&, std::string&) { return o.noCheck = true; }, N::Replay},
    {"--quiet", nullptr, "with --replay: no progress line on a terminal", false,
     [](O& o, const std::string&, std::string&) { return o.quiet = true; }, N::Replay},
    {"-display", "DISPLAY", "the X display to open (default: $DISPLAY)", true, nullptr, N::Nothing},
    {"-geometry", "WxH+X+Y",
     "size and position of the main window; either part may\n"
     "be left out (default: 640x480, placed by the window\n"
     "manager); -X or -Y count from the right or bottom edge",
     true, nullptr, N::Nothing},
    {"-iconic", nullptr, "open the windows iconified", true, nullptr, N::Nothing},
    {"-direct", nullptr, "require direct rendering", true, nullptr, N::Nothing},
    {"-indirect", nullptr, "require indirect rendering", true, nullptr, N::Nothing},
    {"-sync", nullptr, "make every X call synchronous (for debugging)", true, nullptr, N::Nothing},
    {"-gldebug", nullptr, "print OpenGL errors on standard error after each frame", true, nullptr,
     N::Nothing},
};

} // namespace

std::span<const ProgramOption> programOptions() {
    return kOptions;
}

NamedOption findOption(std::string_view argument) {
    NamedOption named;
    const std::size_t equals = argument.find('=');
    // Only a name starting with two dashes is split at '='. "-display=:1" is looked up whole and
    // matches nothing.
    const bool gnu = argument.rfind("--", 0) == 0 && equals != std::string_view::npos;
    const std::string_view name = gnu ? argument.substr(0, equals) : argument;
    for (const ProgramOption& option : kOptions) {
        if (name == option.name) {
            named.option = &option;
            named.hasInlineValue = gnu;
            // Cut at the first '=', so "--record=a=b" gives "a=b", and "--fps=" gives an empty
            // value with hasInlineValue true. The view points into the caller's argument, whose
            // characters must outlive it.
            named.inlineValue = gnu ? argument.substr(equals + 1) : std::string_view();
            return named;
        }
    }
    return named;
}

std::size_t editDistance(std::string_view a, std::string_view b) {
    // d[i][j]: the edits from a's first i letters to b's first j, in rows
    // of b.size() + 1.
    const std::size_t width = b.size() + 1;
    std::vector<std::size_t> d((a.size() + 1) * width);
    const auto at = [&d, width](std::size_t i, std::size_t j) -> std::size_t& {
        return d[i * width + j];
    };
    // The edges are the distances to an empty word: i letters left out, or j put in. The main loop
    // reads them, so they are filled first.
    for (std::size_t i = 0; i <= a.size(); ++i) {
        at(i, 0) = i;
    }
    for (std::size_t j = 0; j <= b.size(); ++j) {
        at(0, j) = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
            // Leave out a's letter, put in b's, or change one into the other (free when they are
            // equal). Going row by row, all three cells are already filled.
            at(i, j) = std::min({at(i - 1, j) + 1, at(i, j - 1) + 1, at(i - 1, j - 1) + change});
            // Swapped neighbours cost one edit instead of two: for "--fsp" against "--fps" the
            // cell two back on the diagonal is 0, so the last cell drops from 2 to 1. The tests on
            // i and j keep the indices from going below zero.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                at(i, j) = std::min(at(i, j), at(i - 2, j - 2) + 1);
            }
        }
    }
    return at(a.size(), b.size());
}

const ProgramOption* nearestOption(std::string_view argument) {
    const std::string_view name = argument.substr(0, argument.find('='));
    const ProgramOption* nearest = nullptr;
    // One above the limit, so the strict comparison below takes 2 edits but not 3. It also keeps
    // the earlier entry on a tie.
    std::size_t best = kMostEdits + 1;
    for (const ProgramOption& option : kOptions) {
        const std::size_t edits = editDistance(name, option.name);
        if (edits < best) {
            best = edits;
            nearest = &option;
        }
    }
    return nearest;
}
