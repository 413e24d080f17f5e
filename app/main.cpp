#include <GL/freeglut.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/cloth_window.h"
#include "app/command_line.h"
#include "app/data_dir.h"
#include "app/session_start.h"
#include "app/window_icon.h"
#include "glow/modal.h"
#include "glow/window_identity.h"
#include "physics/simd_path.h"

namespace {

// Exit status for a start the program refuses (environment or session file).
constexpr int kRefusedStartStatus = 2;

} // namespace

// --help and --version are answered before the toolkit starts, so they need
// no display; so is a bad VELDRUNE_SIMD. Every other argument goes to GLUT, which takes the options
// it knows. The window lives until the process ends inside the event loop.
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
    const std::string simdError = chooseSimdPath(std::getenv(kSimdPathVariable));
    if (!simdError.empty()) {
        std::fprintf(stderr, "veldrune: %s\n", simdError.c_str());
        return kRefusedStartStatus;
    }
    // A session to replay is read and checked before any window opens.
    SessionPlan sessionPlan;
    std::string sessionError;
    if (!planSession(argc, argv, sessionPlan, sessionError)) {
        std::fprintf(stderr, "veldrune: %s\n", sessionError.c_str());
        return kRefusedStartStatus;
    }
    const GeometryRequest geometry = geometryRequest(argc, argv);
    if (geometry.refused != nullptr) {
        std::fprintf(stderr,
                     "veldrune: -geometry %s ignored: sizes run from 1 and numbers up to %d\n",
                     geometry.refused, kMaxGeometryValue);
    }
    glow::Glow::init(argc, argv);
    // A dialog or progress window of ours ends with the program.
    glow::endChildProgramsOnSignals();
    // The desktop entry's StartupWMClass names the class.
    glow::setWindowIdentity({"veldrune", "Veldrune", windowIconProperty()});
    WindowPlacement placement =
        mainWindowPlacement(geometry, glutGet(GLUT_SCREEN_WIDTH), glutGet(GLUT_SCREEN_HEIGHT));
    placeForSession(sessionPlan, placement);
    ClothWindow* window = new ClothWindow(placement);
    window->cloths.front()->texturePath = defaultTexturePath();
    const std::unique_ptr<SessionDriver> session = startSession(sessionPlan, *window, sessionError);
    if (!sessionError.empty()) {
        std::fprintf(stderr, "veldrune: %s\n", sessionError.c_str());
        return kRefusedStartStatus;
    }
    glow::Glow::mainLoop();
}
