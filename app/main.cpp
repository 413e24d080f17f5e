#include <GL/freeglut.h>

#include <cstdio>

#include "app/cloth_window.h"
#include "app/command_line.h"
#include "app/data_dir.h"
#include "app/session_start.h"

// --help and --version are answered before the toolkit starts, so they need
// no display. Every other argument goes to GLUT, which takes the options it
// knows. The window lives until the process ends inside the event loop.
int main(int argc, char** argv) {
    switch (commandLineAction(argc, argv)) {
    case CommandLineAction::PrintHelp:
        printHelp(stdout);
        return 0;
    case CommandLineAction::PrintVersion:
        printVersion(stdout);
        return 0;
    case CommandLineAction::Run:
        break;
    }
    // A session to replay is read and checked before any window opens.
    SessionPlan sessionPlan;
    std::string sessionError;
    if (!planSession(argc, argv, sessionPlan, sessionError)) {
        std::fprintf(stderr, "veldrune: %s\n", sessionError.c_str());
        return 2;
    }
    const GeometryRequest geometry = geometryRequest(argc, argv);
    glow::Glow::init(argc, argv);
    WindowPlacement placement =
        mainWindowPlacement(geometry, glutGet(GLUT_SCREEN_WIDTH), glutGet(GLUT_SCREEN_HEIGHT));
    placeForSession(sessionPlan, placement);
    ClothWindow* window = new ClothWindow(placement);
    window->cloths.front()->texturePath = defaultTexturePath();
    const std::unique_ptr<SessionDriver> session = startSession(sessionPlan, *window, sessionError);
    if (!sessionError.empty()) {
        std::fprintf(stderr, "veldrune: %s\n", sessionError.c_str());
        return 2;
    }
    glow::Glow::mainLoop();
}
