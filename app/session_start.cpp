#include "app/session_start.h"

#include <GL/freeglut.h>
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "app/exit_status.h"
#include "app/session_recorder.h"
#include "app/session_replay.h"
#include "app/session_widgets.h"
#include "base/message.h"

namespace {

constexpr int kMaximumFps = 1000;

bool takeValue(int& argc, char** argv, int i, std::string& value, std::string& error) {
    if (i + 1 >= argc) {
        error = std::string(argv[i]) + " needs a value";
        return false;
    }
    value = argv[i + 1];
    if (value.empty()) {
        error = std::string(argv[i]) + " needs a non-empty value";
        return false;
    }
    // Both go, and the rest moves up (argv[argc] stays null).
    for (int j = i; j + 2 <= argc; ++j) {
        argv[j] = argv[j + 2];
    }
    argc -= 2;
    return true;
}

void takeFlag(int& argc, char** argv, int i) {
    for (int j = i; j + 1 <= argc; ++j) {
        argv[j] = argv[j + 1];
    }
    --argc;
}

bool holdsFrameFiles(const std::string& path) {
    DIR* folder = opendir(path.c_str());
    if (folder == nullptr) {
        return false;
    }
    bool found = false;
    while (const dirent* entry = readdir(folder)) {
        if (std::strncmp(entry->d_name, "frame-", 6) == 0) {
            found = true;
            break;
        }
    }
    closedir(folder);
    return found;
}

// The frames' folder: made if missing; one that holds frame files already
// (another render, or files planted there) is left alone unless overwriting.
bool makeFolder(const std::string& path, bool overwrite, std::string& error) {
    struct stat info;
    if (stat(path.c_str(), &info) == 0) {
        if (!S_ISDIR(info.st_mode)) {
            error = "--frames " + path + ": not a folder";
            return false;
        }
        if (!overwrite && holdsFrameFiles(path)) {
            error = "--frames " + path + ": holds frame files already; --overwrite replaces them";
            return false;
        }
        return true;
    }
    if (mkdir(path.c_str(), 0777) != 0) {
        error = "--frames " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool parseRenderSize(const std::string& text, int& width, int& height) {
    const char* first = text.data();
    const char* last = first + text.size();
    const auto [cross, widthStatus] = std::from_chars(first, last, width);
    if (widthStatus != std::errc() || cross == last || *cross != 'x') {
        return false;
    }
    const auto [end, heightStatus] = std::from_chars(cross + 1, last, height);
    return heightStatus == std::errc() && end == last && width >= 1 && height >= 1 &&
           width <= kMaximumSessionSide && height <= kMaximumSessionSide;
}

} // namespace

bool planSession(int& argc, char** argv, SessionPlan& plan, std::string& error) {
    std::string fps;
    std::string size;
    int i = 1;
    while (i < argc) {
        const std::string option = argv[i];
        if (option == "--overwrite" || option == "--no-check") {
            (option == "--overwrite" ? plan.overwrite : plan.noCheck) = true;
            takeFlag(argc, argv, i);
            continue;
        }
        std::string* target = option == "--record"        ? &plan.recordPath
                              : option == "--replay"      ? &plan.replayPath
                              : option == "--frames"      ? &plan.framesDir
                              : option == "--video"       ? &plan.videoPath
                              : option == "--fps"         ? &fps
                              : option == "--texture-dir" ? &plan.textureDir
                              : option == "--size"        ? &size
                                                          : nullptr;
        if (target == nullptr) {
            ++i;
            continue;
        }
        if (!takeValue(argc, argv, i, *target, error)) {
            return false;
        }
    }
    if (!plan.recordPath.empty() && !plan.replayPath.empty()) {
        error = "--record and --replay cannot go together";
        return false;
    }
    const bool outputs = !plan.framesDir.empty() || !plan.videoPath.empty() || !fps.empty() ||
                         !size.empty() || !plan.textureDir.empty() || plan.noCheck;
    if (outputs && plan.replayPath.empty()) {
        error = "--frames, --video, --fps, --size, --texture-dir and --no-check go with --replay";
        return false;
    }
    if (plan.overwrite && plan.recordPath.empty() && plan.framesDir.empty()) {
        error = "--overwrite goes with --record or --frames";
        return false;
    }
    if (!size.empty() && plan.framesDir.empty() && plan.videoPath.empty()) {
        error = "--size goes with --video or --frames";
        return false;
    }
    if (!size.empty() && !parseRenderSize(size, plan.renderWidth, plan.renderHeight)) {
        error = "--size takes WIDTHxHEIGHT in pixels, each from 1 to " +
                std::to_string(kMaximumSessionSide) + ", not '" + size + "'";
        return false;
    }
    if (!fps.empty()) {
        const auto [end, status] = std::from_chars(fps.data(), fps.data() + fps.size(), plan.fps);
        if (status != std::errc() || end != fps.data() + fps.size() || plan.fps < 1 ||
            plan.fps > kMaximumFps) {
            error = "--fps takes a whole number of frames a second from 1 to " +
                    std::to_string(kMaximumFps) + ", not '" + fps + "'";
            return false;
        }
    }
    if (plan.replayPath.empty()) {
        return true;
    }
    if (!readSessionFile(plan.replayPath, plan.replay, error)) {
        return false;
    }
    if (!plan.replay.warning.empty()) {
        tellUser(printable(plan.replayPath) + ": " + plan.replay.warning);
    }
    if (!checkSessionWidgets(plan.replay, error) ||
        !checkSessionFiles(plan.replay, plan.textureDir, error)) {
        error = printable(plan.replayPath) + ": " + error;
        return false;
    }
    if (!plan.videoPath.empty()) {
        plan.ffmpeg = findFfmpeg();
        if (plan.ffmpeg.empty()) {
            error = "--video needs the ffmpeg program, which is not installed (Debian package "
                    "ffmpeg); --frames DIR writes PNG files without it";
            return false;
        }
    }
    return plan.framesDir.empty() || makeFolder(plan.framesDir, plan.overwrite, error);
}

bool placeForSession(const SessionPlan& plan, WindowPlacement& placement, std::string& error) {
    if (plan.replayPath.empty()) {
        return true;
    }
    // The window is made at each recorded size: no larger than the screen
    // (X would refuse it, or the memory run out) nor the GL's viewport.
    GLint viewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    const int screenWidth = glutGet(GLUT_SCREEN_WIDTH);
    const int screenHeight = glutGet(GLUT_SCREEN_HEIGHT);
    const int maxWidth = std::min(screenWidth, static_cast<int>(viewport[0]));
    const int maxHeight = std::min(screenHeight, static_cast<int>(viewport[1]));
    for (const SessionEvent& event : plan.replay.events) {
        if (event.kind == SessionEventKind::Size &&
            (event.width > maxWidth || event.height > maxHeight)) {
            error = printable(plan.replayPath) + ": line " + std::to_string(event.line) +
                    ": a window of " + std::to_string(event.width) + " x " +
                    std::to_string(event.height) + " does not fit this display (at most " +
                    std::to_string(maxWidth) + " x " + std::to_string(maxHeight) + ")";
            return false;
        }
    }
    if (plan.renderWidth > viewport[0] || plan.renderHeight > viewport[1]) {
        error = "--size " + std::to_string(plan.renderWidth) + "x" +
                std::to_string(plan.renderHeight) + " is beyond this GL's largest viewport, " +
                std::to_string(viewport[0]) + "x" + std::to_string(viewport[1]);
        return false;
    }
    int width = 0;
    int height = 0;
    if (firstWindowSize(plan.replay, width, height)) {
        placement.width = width;
        placement.height = height;
    }
    return true;
}

std::unique_ptr<SessionDriver> startSession(SessionPlan& plan, ClothWindow& window,
                                            std::string& error) {
    if (!plan.recordPath.empty()) {
        auto recorder = std::make_unique<SessionRecorder>();
        if (!recorder->start(plan.recordPath, plan.overwrite, window, error)) {
            return nullptr;
        }
        return recorder;
    }
    if (!plan.replayPath.empty()) {
        ReplayOutputs outputs{plan.framesDir,   plan.videoPath,    plan.ffmpeg,    plan.fps,
                              plan.renderWidth, plan.renderHeight, plan.overwrite, !plan.noCheck};
        // The program ends as the replay does, with its status.
        auto replay =
            std::make_unique<SessionReplay>(std::move(plan.replay), std::move(outputs),
                                            [](const ReplayEnd& end) { exitWith(end.status); });
        if (!replay->start(window, error)) {
            return nullptr;
        }
        return replay;
    }
    return nullptr;
}
