#include "app/session_start.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "app/session_recorder.h"
#include "app/session_replay.h"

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

bool makeFolder(const std::string& path, std::string& error) {
    struct stat info;
    if (stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) {
            return true;
        }
        error = "--frames " + path + ": not a folder";
        return false;
    }
    if (mkdir(path.c_str(), 0777) != 0) {
        error = "--frames " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace

bool planSession(int& argc, char** argv, SessionPlan& plan, std::string& error) {
    std::string fps;
    int i = 1;
    while (i < argc) {
        const std::string option = argv[i];
        std::string* target = option == "--record"   ? &plan.recordPath
                              : option == "--replay" ? &plan.replayPath
                              : option == "--frames" ? &plan.framesDir
                              : option == "--video"  ? &plan.videoPath
                              : option == "--fps"    ? &fps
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
    const bool outputs = !plan.framesDir.empty() || !plan.videoPath.empty() || !fps.empty();
    if (outputs && plan.replayPath.empty()) {
        error = "--frames, --video and --fps go with --replay";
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
    if (!checkSessionFiles(plan.replay, error)) {
        error = plan.replayPath + ": " + error;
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
    return plan.framesDir.empty() || makeFolder(plan.framesDir, error);
}

void placeForSession(const SessionPlan& plan, WindowPlacement& placement) {
    int width = 0;
    int height = 0;
    if (!plan.replayPath.empty() && firstWindowSize(plan.replay, width, height)) {
        placement.width = width;
        placement.height = height;
    }
}

std::unique_ptr<SessionDriver> startSession(SessionPlan& plan, ClothWindow& window,
                                            std::string& error) {
    if (!plan.recordPath.empty()) {
        auto recorder = std::make_unique<SessionRecorder>();
        if (!recorder->start(plan.recordPath, window, error)) {
            return nullptr;
        }
        return recorder;
    }
    if (!plan.replayPath.empty()) {
        ReplayOutputs outputs{plan.framesDir, plan.videoPath, plan.ffmpeg, plan.fps};
        auto replay = std::make_unique<SessionReplay>(std::move(plan.replay), std::move(outputs));
        if (!replay->start(window, error)) {
            return nullptr;
        }
        return replay;
    }
    return nullptr;
}
