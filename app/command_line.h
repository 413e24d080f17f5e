#pragma once

#include <cstdio>

#include "app/window_placement.h"

// What the command line asks of the program before any window exists. Only
// --help and --version are Veldrune's own; every other argument is left for
// GLUT, which takes the options it knows when the toolkit starts.
enum class CommandLineAction { Run, PrintHelp, PrintVersion };

// The first of --help and --version on the command line decides; with
// neither, the program runs.
CommandLineAction commandLineAction(int argc, const char* const* argv);

// Usage, Veldrune's own options and the GLUT options the program honours.
void printHelp(std::FILE* out);
// "veldrune VERSION", one line.
void printVersion(std::FILE* out);

// GLUT's -geometry WIDTHxHEIGHT{+-}X{+-}Y as the user gave it, read with
// the parser GLUT uses. Like GLUT, the last -geometry counts and a size or a
// position is taken only when both of its numbers are there. Read before
// GLUT removes the option from the arguments.
//
// X addresses a window with 16-bit signed coordinates, so a value GLUT's
// parser would wrap or X would truncate is refused instead: a -geometry with
// a number above kMaxGeometryValue, or a size of zero, asks for nothing
// (refused names it, so that the program can say so).
constexpr int kMaxGeometryValue = 32767;
struct GeometryRequest {
    bool size = false;
    bool position = false;
    // The refused value, or nullptr when the last -geometry was taken.
    const char* refused = nullptr;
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
