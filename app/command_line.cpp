#include "app/command_line.h"

#include <X11/Xutil.h>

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
    "See veldrune(1) for the windows and their controls.\n";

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
        int x = 0;
        int y = 0;
        unsigned width = 0;
        unsigned height = 0;
        const int mask = XParseGeometry(argv[i], &x, &y, &width, &height);
        request = GeometryRequest();
        request.size = (mask & (WidthValue | HeightValue)) == (WidthValue | HeightValue);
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
        // screen's edge, counted from the window's far edge.
        placement.x = request.fromRight ? screenWidth + request.x - placement.width : request.x;
        placement.y = request.fromBottom ? screenHeight + request.y - placement.height : request.y;
    }
    return placement;
}
