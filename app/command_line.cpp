#include "app/command_line.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>

namespace {

constexpr const char* kHelpText =
    "Usage: veldrune [OPTION]...\n"
    "Real-time cloth simulator: a cloth pinned at two corners falls onto a ball\n"
    "and moves in the forces and winds you create from the \"Cloth Controls\" window.\n"
    "\n"
    "Veldrune's own options:\n"
    "  --help             print this help and exit\n"
    "  --version          print the version and exit\n"
    "  --record FILE      write the session to FILE as it runs\n"
    "  --replay FILE      play a recorded session again, frame for frame; exits 0\n"
    "                     when every frame matched, 1 at the first difference\n"
    "  --frames DIR       with --replay: every frame as DIR/frame-NNNNNN.png\n"
    "  --video FILE       with --replay: every frame into a video through ffmpeg\n"
    "  --fps N            the video's frames a second (default 60)\n"
    "\n"
    "GLUT options it accepts:\n"
    "  -display DISPLAY   the X display to open (default: $DISPLAY)\n"
    "  -geometry WxH+X+Y  size and position of the main window; either part may\n"
    "                     be left out (default: 640x480, placed by the window\n"
    "                     manager); -X or -Y count from the right or bottom edge\n"
    "  -iconic            open the windows iconified\n"
    "  -direct            require direct rendering\n"
    "  -sync              make every X call synchronous (for debugging)\n"
    "  -gldebug           print OpenGL errors on standard error after each frame\n"
    "\n"
    "The default texture, 20-carpet-texture.jpg, is read from the working folder,\n"
    "or from Veldrune's data folder when the working folder has none.\n"
    "\n"
    "VELDRUNE_SIMD=plain|sse2|avx2|avx512 picks the instruction set of the physics\n"
    "(every choice gives the same motion); unset, the fastest this processor runs.\n"
    "An unknown value, or one this processor lacks, stops the program with status 2.\n"
    "See veldrune(1) for the windows and their controls.\n";

// X's smallest coordinate, the other end of kMaxGeometryValue.
constexpr long long kMinCoordinate = -kMaxGeometryValue - 1;

// Every run of digits in a -geometry value is at most kMaxGeometryValue.
// Checked before the parser sees it: its integers are int and wrap on
// longer numbers.
bool numbersInRange(const char* value) {
    const char* end = value + std::strlen(value);
    for (const char* p = value; p != end;) {
        if (!std::isdigit(static_cast<unsigned char>(*p))) {
            ++p;
            continue;
        }
        long long number = 0;
        const std::from_chars_result read = std::from_chars(p, end, number);
        if (read.ec != std::errc() || number > kMaxGeometryValue) {
            return false;
        }
        p = read.ptr;
    }
    return true;
}

int clampToCoordinates(long long position) {
    return static_cast<int>(std::clamp<long long>(position, kMinCoordinate, kMaxGeometryValue));
}

} // namespace

CommandLineAction commandLineAction(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            return CommandLineAction::PrintHelp;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            return CommandLineAction::PrintVersion;
        }
    }
    return CommandLineAction::Run;
}

void printHelp(std::FILE* out) {
    std::fputs(kHelpText, out);
}

void printVersion(std::FILE* out) {
    std::fprintf(out, "veldrune %s\n", VELDRUNE_VERSION);
}

GeometryRequest geometryRequest(int argc, const char* const* argv) {
    GeometryRequest request;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "-geometry") != 0) {
            continue;
        }
        ++i;
        request = GeometryRequest();
        if (!numbersInRange(argv[i])) {
            request.refused = argv[i];
            continue;
        }
        int x = 0;
        int y = 0;
        unsigned width = 0;
        unsigned height = 0;
        const int mask = XParseGeometry(argv[i], &x, &y, &width, &height);
        request.size = (mask & (WidthValue | HeightValue)) == (WidthValue | HeightValue);
        if (request.size && (width == 0 || height == 0)) {
            request = GeometryRequest();
            request.refused = argv[i];
            continue;
        }
        request.position = (mask & (XValue | YValue)) == (XValue | YValue);
        request.width = static_cast<int>(width);
        request.height = static_cast<int>(height);
        request.x = x;
        request.y = y;
        request.fromRight = (mask & XNegative) != 0;
        request.fromBottom = (mask & YNegative) != 0;
    }
    return request;
}

WindowPlacement mainWindowPlacement(const GeometryRequest& request, int screenWidth,
                                    int screenHeight) {
    WindowPlacement placement;
    if (request.size) {
        placement.width = request.width;
        placement.height = request.height;
    }
    if (request.position) {
        // A negative offset is X's "-0" or "-N": N pixels left of (above) the
        // screen's edge, counted from the window's far edge. Summed in 64
        // bits: each term may reach the ends of int.
        const long long x = request.fromRight
                                ? static_cast<long long>(screenWidth) + request.x - placement.width
                                : request.x;
        const long long y =
            request.fromBottom ? static_cast<long long>(screenHeight) + request.y - placement.height
                               : request.y;
        placement.x = clampToCoordinates(x);
        placement.y = clampToCoordinates(y);
    }
    return placement;
}
