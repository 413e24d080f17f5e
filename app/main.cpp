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
#include "base/message.h"
#include "glow/endings.h"
#include "glow/modal.h"
#include "glow/window_identity.h"
#include "physics/simd_path.h"

// The command line is checked, and --help and --version answered, before the
// toolkit starts, so they need no display; so is a bad VELDRUNE_SIMD. GLUT
// takes its own options when the toolkit starts. The window lives until the
// process ends inside the event loop.

namespace {

ExitStatus failureStatus(glow::GlowFailure failure) {
    switch (failure) {
    case glow::GlowFailure::NoDisplay:
        return ExitStatus::NoDisplay;
    case glow::GlowFailure::StandInsMissing:
        return ExitStatus::BrokenBuild;
    case glow::GlowFailure::ServerLost:
        return ExitStatus::ServerLost;
    case glow::GlowFailure::ProtocolError:
        break;
    }
    return ExitStatus::XProtocolError;
}

// Inside Xlib for an X failure, whose lock GL may hold: no exit handlers.
void onToolkitFailure(glow::GlowFailure failure, const std::string& line) {
    tellUser(line);
    std::_Exit(static_cast<int>(failureStatus(failure)));
}

bool replaying = false;

// A replay ends in its own words at its next frame (the toolkit ends the
// program by the signal if that frame does not come); anything else ends by
// the signal now.
void onEndingSignal(int signalNumber) {
    if (!replaying)
        glow::endBySignal(signalNumber);
}

} // namespace

int main(int argc, char** argv) {
    std::string refusal;
    switch (commandLineAction(argc, argv, refusal)) {
    case CommandLineAction::PrintHelp:
        printHelp(stdout);
        return static_cast<int>(ExitStatus::Ok);
    case CommandLineAction::PrintVersion:
        printVersion(stdout);
        return static_cast<int>(ExitStatus::Ok);
    case CommandLineAction::Refuse:
        tellUser(printable(refusal));
        return static_cast<int>(ExitStatus::Refused);
    case CommandLineAction::Run:
        break;
    }
    const std::string simdError = chooseSimdPath(std::getenv(kSimdPathVariable));
    if (!simdError.empty()) {
        tellUser(simdError);
        return static_cast<int>(ExitStatus::Refused);
    }
    // A session to replay is read and checked before any window opens.
    SessionPlan sessionPlan;
    std::string sessionError;
    if (!planSession(argc, argv, sessionPlan, sessionError)) {
        tellUser(printable(sessionError));
        return static_cast<int>(ExitStatus::Refused);
    }
    const GeometryRequest geometry = geometryRequest(argc, argv);
    glow::setFailureHandler(onToolkitFailure);
    glow::Glow::init(argc, argv);
    replaying = !sessionPlan.options.replayPath.empty();
    glow::installSignalHandlers(onEndingSignal);
    // The desktop entry's StartupWMClass names the class.
    glow::setWindowIdentity({"veldrune", "Veldrune", windowIconProperty()});
    WindowPlacement placement =
        mainWindowPlacement(geometry, glutGet(GLUT_SCREEN_WIDTH), glutGet(GLUT_SCREEN_HEIGHT));
    if (!placeForSession(sessionPlan, placement, sessionError)) {
        tellUser(sessionError);
        return static_cast<int>(ExitStatus::Refused);
    }
    const std::unique_ptr<SessionDriver> session = makeSession(sessionPlan);
    LoadTextureWaits* sessionWaits = session ? session->loadTextureWaits() : nullptr;
    ClothWindow* window =
        new ClothWindow(placement, sessionWaits ? *sessionWaits : desktopLoadTextureWaits());
    window->cloths.front()->texturePath = defaultTexturePath();
    if (session && !session->start(*window, sessionError)) {
        tellUser(printable(sessionError));
        return static_cast<int>(ExitStatus::Refused);
    }
    glow::Glow::mainLoop();
    return static_cast<int>(ExitStatus::Ok);
}
