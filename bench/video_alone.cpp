// ffmpeg alone encoding raw frames with the program's own arguments (those
// record/video_pipe.cpp gives it), its standard input the frames' file, so
// that nothing but ffmpeg's reading and encoding is timed: the limit a
// replay's --video is measured against.
//   veldrune-video-alone RAW_RGB WIDTH HEIGHT FPS OUTPUT
// Prints "ffmpeg alone: N frames in T s (F frames/s)".

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "record/child_program.h"
#include "record/video_pipe.h"

int main(int argc, char** argv) {
    constexpr int kArguments = 6;
    constexpr int kRgbBytes = 3;
    if (argc != kArguments) {
        std::fprintf(stderr, "usage: %s RAW_RGB WIDTH HEIGHT FPS OUTPUT\n", argv[0]);
        return 2;
    }
    const int width = std::atoi(argv[2]);
    const int height = std::atoi(argv[3]);
    const int fps = std::atoi(argv[4]);
    const std::string ffmpeg = findFfmpeg();
    const int raw = open(argv[1], O_RDONLY | O_CLOEXEC);
    struct stat info;
    if (ffmpeg.empty() || raw < 0 || fstat(raw, &info) != 0 || width < 2 || height < 2) {
        std::fprintf(stderr, "%s: no ffmpeg on PATH, or no such frames\n", argv[0]);
        return 1;
    }
    const long long frames = static_cast<long long>(info.st_size) / (width * height * kRgbBytes);
    const auto started = std::chrono::steady_clock::now();
    pid_t child = -1;
    if (startChildProgram(
            videoArguments(ffmpeg, width, height, fps, std::string("file:") + argv[5]),
            ChildStreams{raw, -1, -1}, nullptr, false, child) != 0) {
        std::perror("ffmpeg");
        return 1;
    }
    int status = 0;
    waitpid(child, &status, 0);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s: ffmpeg failed\n", argv[0]);
        return 1;
    }
    std::printf("ffmpeg alone: %lld frames in %.2f s (%.1f frames/s)\n", frames, seconds,
                static_cast<double>(frames) / seconds);
    return 0;
}
