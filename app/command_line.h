#pragma once

#include <cstdio>
#include <string>

#include "app/window_placement.h"

// What the command line asks of the program before any window exists.
// Every argument must be an option the program knows: Veldrune's own
// (--help, --version and the session options, which planSession reads) or
// one of GLUT's, which GLUT takes when the toolkit starts; an option that
// takes a value must have one, and a -geometry value must be one GLUT and X
// can follow.
enum class CommandLineAction { Run, PrintHelp, PrintVersion, Refuse };

// Read from left to right; the first of --help, --version and a fault
// decides. For Refuse, `refusal` is one line naming the argument at fault
// (without "veldrune: " and without a line break).
CommandLineAction commandLineAction(int argc, const char* const* argv, std::string& refusal);

// Usage, Veldrune's own options and the GLUT options the program honours.
void printHelp(std::FILE* out);
// "veldrune VERSION", one line.
void printVersion(std::FILE* out);

// GLUT's -geometry WIDTHxHEIGHT{+-}X{+-}Y as the user gave it, read with
// the parser GLUT uses. Like GLUT, the last -geometry counts. Read before
// GLUT removes the option from the arguments.
//
// X addresses a window with 16-bit signed coordinates, so a value GLUT's
// parser would wrap or X would truncate is malformed, like a size of zero, a
// size or a position with one of its two numbers, or anything the parser
// cannot read: commandLineAction refuses it, and here it asks for nothing.
constexpr int kMaxGeometryValue = 32767;
struct GeometryRequest {
    bool size = false;
    bool position = false;
    int width = 0;
    int height = 0;
    // Offsets in pixels; with the matching flag set, from the right (bottom)
    // edge of the screen to the right (bottom) edge of the window.
    int x = 0;
    int y = 0;
    bool fromRight = false;
    bool fromBottom = false;
};
GeometryRequest geometryRequest(int argc, const char* const* argv);

// The main window's placement: the parts the user asked for over the
// program's own. An offset from the right or bottom edge is measured to the
// window's own edge, as X programs do (GLUT itself would ignore the window's
// size there and open the window mostly off the screen). A position that
// would fall outside X's coordinates is moved to their nearest end.
WindowPlacement mainWindowPlacement(const GeometryRequest& request, int screenWidth,
                                    int screenHeight);
