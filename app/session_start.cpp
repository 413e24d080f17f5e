/*
 * Takes a command line to a session driver in three steps that share one SessionPlan. planSession
 * strips the session's options from argv, checks them together and, for a replay, reads and checks
 * the recording and the outputs asked for. placeForSession then holds the recorded window sizes
 * against the display, settles frames ahead and workers for the outputs, and sets the first
 * window's size. makeSession comes last, because it moves the recording out of the plan. The first
 * two return false with the reason in error when something does not fit.
 */
#include "app/session_start.h"

#include <GL/freeglut.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "app/command_line_options.h"
#include "app/exit_status.h"
#include "app/session_files.h"
#include "app/session_offscreen.h"
#include "app/session_recorder.h"
#include "app/session_replay.h"
#include "app/session_widgets.h"
#include "base/message.h"
#include "record/output_checks.h"
#include "record/progress_line.h"
#include "record/render_memory.h"
#include "record/session_file.h"
#include "record/video_pipe.h"

namespace {

constexpr int kMsPerSecond = 1000;

constexpr int kMaximumFps = 1000;

// Takes `count` arguments out from `i` on; the rest moves up (argv[argc]
// stays null).
void takeArguments(int& argc, char** argv, int i, int count) {
    // The bound lets the null at argv[argc] be copied too. With argc 4, i 1 and count 2, argv[3]
    // moves to 1, the null at argv[4] moves to 2, and argc becomes 2.
    for (int j = i; j + count <= argc; ++j) {
        argv[j] = argv[j + count];
    }
    argc -= count;
}

// The first option given whose needs the options do not meet; false with
// the reason.
bool checkNeeds(const SessionOptions& options, const std::vector<const ProgramOption*>& given,
                std::string& error) {
    const bool replay = !options.replayPath.empty();
    const bool output = !options.framesDir.empty() || !options.videoPath.empty();
    // Needs are judged on the final options, so an option may stand before the one it goes with.
    // The order given only decides which unmet need is reported.
    for (const ProgramOption* option : given) {
        const std::string name = option->name;
        switch (option->needs) {
        case OptionNeeds::Nothing:
            break;
        case OptionNeeds::Replay:
            if (!replay) {
                error = name + " goes with --replay";
                return false;
            }
            break;
        case OptionNeeds::ReplayOutput:
            if (!replay || !output) {
                error = name + " goes with --replay and --video or --frames";
                return false;
            }
            break;
        case OptionNeeds::RecordOrOutput:
            if (options.recordPath.empty() && !output) {
                error = name + " goes with --record, --frames or --video";
                return false;
            }
            break;
        }
    }
    return true;
}

} // namespace

bool planSession(int& argc, char** argv, SessionPlan& plan, std::string& error) {
    SessionOptions& options = plan.options;
    std::vector<const ProgramOption*> given;
    int i = 1;
    while (i < argc) {
        const NamedOption named = findOption(argv[i]);
        const ProgramOption* option = named.option;
        if (option == nullptr || option->apply == nullptr) {
            // GLUT's, or --help and --version: the value of one that takes
            // one is no option.
            i += option != nullptr && option->value != nullptr && !named.hasInlineValue ? 2 : 1;
            continue;
        }
        std::string value;
        int taken = 1;
        if (option->value != nullptr) {
            if (!named.hasInlineValue && i + 1 >= argc) {
                error = std::string(option->name) + " needs a value";
                return false;
            }
            // A separate value is whatever argument comes next, even one that looks like an
            // option.
            value = named.hasInlineValue ? std::string(named.inlineValue) : argv[i + 1];
            taken = named.hasInlineValue ? 1 : 2;
            if (value.empty()) {
                error = std::string(option->name) + " needs a non-empty value";
                return false;
            }
        }
        if (!option->apply(options, value, error)) {
            return false;
        }
        given.push_back(option);
        // i stays where it is: the next argument has moved up into its place, and advancing as
        // well would skip it.
        takeArguments(argc, argv, i, taken);
    }
    // Refused here because makeSession looks at the recording path first and would leave the
    // replay unused.
    if (!options.recordPath.empty() && !options.replayPath.empty()) {
        error = "--record and --replay cannot go together";
        return false;
    }
    if (!checkNeeds(options, given, error)) {
        return false;
    }
    if (plan.options.replayPath.empty()) {
        return true;
    }
    const auto waiting = [&plan] {
        tellUser(printable(plan.options.replayPath) + ": nothing came for " +
                 std::to_string(kPipeQuietMs / kMsPerSecond) +
                 " s; waiting for the session's end (the replay starts once the pipe's writer "
                 "closes it)");
    };
    if (!readSessionFile(plan.options.replayPath, plan.replay, error, waiting)) {
        return false;
    }
    if (!plan.replay.warning.empty()) {
        tellUser(printable(plan.options.replayPath) + ": " + plan.replay.warning);
    }
    // The checks run in turn and stop at the first failure; the session file's name is put before
    // the reason here, for both.
    if (!checkSessionWidgets(plan.replay, error) ||
        !checkSessionFiles(plan.replay, plan.options.textureDir, error)) {
        error = printable(plan.options.replayPath) + ": " + error;
        return false;
    }
    if (!plan.options.videoPath.empty()) {
        // The lookup comes first because checkVideoContainer is given the program found, which
        // also stays in the options for later.
        plan.options.ffmpeg = findFfmpeg();
        if (plan.options.ffmpeg.empty()) {
            error = "--video needs the ffmpeg program, which is not installed (Debian package "
                    "ffmpeg); --frames DIR writes PNG files without it";
            return false;
        }
        if (!checkVideoPath(plan.options.videoPath, plan.options.overwrite, error) ||
            !checkVideoContainer(plan.options.ffmpeg, plan.options.videoPath, plan.options.fps,
                                 error)) {
            return false;
        }
    }
    // Reached only once the video checks have passed, so a refused video leaves the frames folder
    // unprepared. Without --frames the plan is complete at this point.
    return plan.options.framesDir.empty() ||
           prepareFramesFolder(plan.options.framesDir, plan.options.overwrite, error);
}

bool placeForSession(SessionPlan& plan, WindowPlacement& placement, std::string& error) {
    if (plan.options.replayPath.empty()) {
        return true;
    }
    // The window is made at each recorded size: no larger than the screen
    // (X would refuse it, or the memory run out) nor the GL's viewport.
    GLint viewport[2] = {0, 0};
    // Needs a current GL context, and glutGet below needs GLUT initialised, so the caller must
    // have set up both.
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    const int screenWidth = glutGet(GLUT_SCREEN_WIDTH);
    const int screenHeight = glutGet(GLUT_SCREEN_HEIGHT);
    // The tighter limit wins for each dimension: a screen 1920 wide and a viewport limit of 16384
    // give 1920.
    const int maxWidth = std::min(screenWidth, static_cast<int>(viewport[0]));
    const int maxHeight = std::min(screenHeight, static_cast<int>(viewport[1]));
    for (const SessionEvent& event : plan.replay.events) {
        if (event.kind == SessionEventKind::Size &&
            (event.width > maxWidth || event.height > maxHeight)) {
            error = printable(plan.options.replayPath) + ": line " + std::to_string(event.line) +
                    ": a window of " + std::to_string(event.width) + " x " +
                    std::to_string(event.height) + " does not fit this display (at most " +
                    std::to_string(maxWidth) + " x " + std::to_string(maxHeight) + ")";
            return false;
        }
    }
    // The render size is held against the viewport alone: a render with --size is offscreen, so
    // the screen does not bound it.
    if (plan.options.renderWidth > viewport[0] || plan.options.renderHeight > viewport[1]) {
        error = "--size " + std::to_string(plan.options.renderWidth) + "x" +
                std::to_string(plan.options.renderHeight) +
                " is beyond this GL's largest viewport, " + std::to_string(viewport[0]) + "x" +
                std::to_string(viewport[1]);
        return false;
    }
    // What the frames in flight may hold: the render's size or the largest
    // recorded window's.
    SessionOptions& options = plan.options;
    // Filled by position, so the values must keep the order of RenderRequest's members. A render
    // width above zero makes the request offscreen, and only then are samples asked for.
    RenderRequest request{options.renderWidth,
                          options.renderHeight,
                          options.renderWidth > 0,
                          options.renderWidth > 0 ? offscreenSamples() : 0,
                          !options.framesDir.empty(),
                          !options.videoPath.empty(),
                          frameWorkersFor(std::thread::hardware_concurrency()),
                          kDefaultFramesAhead};
    for (const SessionEvent& event : plan.replay.events) {
        // An offscreen render keeps its own size. Otherwise the recorded size with the largest
        // area wins, the earlier one on a tie: 1000 x 400 (400000) does not replace 800 x 600
        // (480000). The products are taken in long long, as two large int sides could overflow.
        if (!request.offscreen && event.kind == SessionEventKind::Size &&
            static_cast<long long>(event.width) * event.height >
                static_cast<long long>(request.width) * request.height) {
            request.width = event.width;
            request.height = event.height;
        }
    }
    RenderPlan render;
    // Without PNG or video output nothing is planned, and the options below take RenderPlan's
    // initial values.
    if ((request.png || request.video) && !planRender(request, kRenderMemoryBytes, render, error)) {
        return false;
    }
    options.framesAhead = render.framesAhead;
    options.workers = render.workers;
    options.progress = progressWanted(options.quiet, STDERR_FILENO);
    int width = 0;
    int height = 0;
    // When no first size is found, the caller's placement stays as it was.
    if (firstWindowSize(plan.replay, width, height)) {
        placement.width = width;
        placement.height = height;
    }
    return true;
}

std::unique_ptr<SessionDriver> makeSession(SessionPlan& plan) {
    if (!plan.options.recordPath.empty()) {
        return std::make_unique<SessionRecorder>(plan.options.recordPath, plan.options.overwrite);
    }
    // The recording is moved into the replay, so plan.replay must not be relied on afterwards and
    // this is called once per plan. The options are copied and stay usable.
    if (!plan.options.replayPath.empty()) {
        // The program ends as the replay does, with its status.
        return std::make_unique<SessionReplay>(std::move(plan.replay), plan.options,
                                               [](const ReplayEnd& end) { exitWith(end.status); });
    }
    // Neither recording nor replaying: the caller gets null and runs without a driver.
    return nullptr;
}
