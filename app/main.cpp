#include <GL/freeglut.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/cloth_window.h"
#include "app/command_line.h"
#include "app/data_dir.h"
#include "app/exit_status.h"
#include "app/session_start.h"
#include "app/window_icon.h"
#include "glow/modal.h"
#include "glow/window_identity.h"
#include "physics/simd_path.h"

// The command line is checked, and --help and --version answered, before the
// toolkit starts, so they need no display; so is a bad VELDRUNE_SIMD. GLUT
// takes its own options when the toolkit starts. The window lives until the
// process ends inside the event loop.
int main(int argc, char** argv) {
    // A write past a file-size limit fails with EFBIG, as on a full disk,
    // instead of ending the program (and a recording's last lines with it);
    // ffmpeg inherits it.
    std::signal(SIGXFSZ, SIG_IGN);
    std::string refusal;
    switch (commandLineAction(argc, argv, refusal)) {
    case CommandLineAction::PrintHelp:
        printHelp(stdout);
        return static_cast<int>(ExitStatus::Ok);
    case CommandLineAction::PrintVersion:
        printVersion(stdout);
        return static_cast<int>(ExitStatus::Ok);
    case CommandLineAction::Refuse:
        std::fprintf(stderr, "veldrune: %s\n", printable(refusal).c_str());
        return static_cast<int>(ExitStatus::Refused);
    case CommandLineAction::Run:
        break;
    }
    const std::string simdError = chooseSimdPath(std::getenv(kSimdPathVariable));
    if (!simdError.empty()) {
        std::fprintf(stderr, "veldrune: %s\n", simdError.c_str());
        return static_cast<int>(ExitStatus::Refused);
    }
    // A session to replay is read and checked before any window opens.
    SessionPlan sessionPlan;
    std::string sessionError;
    if (!planSession(argc, argv, sessionPlan, sessionError)) {
        std::fprintf(stderr, "veldrune: %s\n", printable(sessionError).c_str());
        return static_cast<int>(ExitStatus::Refused);
    }
    const GeometryRequest geometry = geometryRequest(argc, argv);
    glow::Glow::init(argc, argv);
    // A dialog or progress window of ours ends with the program.
    glow::endChildProgramsOnSignals();
    // The desktop entry's StartupWMClass names the class.
    glow::setWindowIdentity({"veldrune", "Veldrune", windowIconProperty()});
    WindowPlacement placement =
        mainWindowPlacement(geometry, glutGet(GLUT_SCREEN_WIDTH), glutGet(GLUT_SCREEN_HEIGHT));
    if (!placeForSession(sessionPlan, placement, sessionError)) {
        std::fprintf(stderr, "veldrune: %s\n", sessionError.c_str());
        return static_cast<int>(ExitStatus::Refused);
    }
    const std::unique_ptr<SessionDriver> session = makeSession(sessionPlan);
    LoadTextureWaits* sessionWaits = session ? session->loadTextureWaits() : nullptr;
    ClothWindow* window =
        new ClothWindow(placement, sessionWaits ? *sessionWaits : desktopLoadTextureWaits());
    window->cloths.front()->texturePath = defaultTexturePath();
    if (session && !session->start(*window, sessionError)) {
        std::fprintf(stderr, "veldrune: %s\n", printable(sessionError).c_str());
        return static_cast<int>(ExitStatus::Refused);
    }
    glow::Glow::mainLoop();
}
