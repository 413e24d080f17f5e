#include "record/video_pipe.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

extern char** environ;

namespace {
constexpr int kChannels = 3;
constexpr int kBgraChannels = 4;
// ffmpeg takes frames in bursts as its encoder's threads free up: a pipe
// holding about a frame lets the replay draw on meanwhile. At most what the
// system allows without privileges.
constexpr int kPipeBytes = 1 << 20;
// Frames so small that more than this many fit the pipe are written by copy.
constexpr std::size_t kMostRingFrames = 8;

int evenUp(int side) {
    return side + (side & 1);
}
} // namespace

void videoRows(const std::uint8_t* pixels, bool bgra, int width, int height,
               std::vector<std::uint8_t>& out) {
    const int outHeight = evenUp(height);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * kChannels;
    const std::size_t outRow = static_cast<std::size_t>(evenUp(width)) * kChannels;
    const int inChannels = bgra ? kBgraChannels : kChannels;
    const std::size_t inRow = static_cast<std::size_t>(width) * inChannels;
    out.resize(outRow * static_cast<std::size_t>(outHeight));
    for (int row = 0; row < height; ++row) {
        const std::uint8_t* in = pixels + static_cast<std::size_t>(height - 1 - row) * inRow;
        std::uint8_t* line = out.data() + static_cast<std::size_t>(row) * outRow;
        if (bgra) {
            for (int x = 0; x < width; ++x) {
                line[kChannels * x] = in[kBgraChannels * x + 2];
                line[kChannels * x + 1] = in[kBgraChannels * x + 1];
                line[kChannels * x + 2] = in[kBgraChannels * x];
            }
        } else {
            std::memcpy(line, in, rowBytes);
        }
        // The padding column, black.
        std::memset(line + rowBytes, 0, outRow - rowBytes);
    }
    // The padding row, black.
    std::memset(out.data() + static_cast<std::size_t>(height) * outRow, 0,
                static_cast<std::size_t>(outHeight - height) * outRow);
}

std::string findFfmpeg() {
    const char* path = std::getenv("PATH");
    if (path == nullptr) {
        return "";
    }
    const std::string folders(path);
    std::size_t start = 0;
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos) {
            end = folders.size();
        }
        const std::string folder = folders.substr(start, end - start);
        // An empty entry or a relative one would depend on the working folder.
        if (!folder.empty() && folder[0] == '/') {
            const std::string candidate = folder + "/ffmpeg";
            struct stat info;
            if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
                access(candidate.c_str(), X_OK) == 0) {
                return candidate;
            }
        }
        start = end + 1;
    }
    return "";
}

std::string partialVideoPath(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return (slash == std::string::npos ? folder + "/" : folder) + ".partial-" +
           std::to_string(getpid()) + "-" + name;
}

VideoPipe::~VideoPipe() {
    abandon();
}

bool VideoPipe::start(const std::string& ffmpeg, const std::string& path, int width, int height,
                      int fps, std::string& error) {
    int fds[2];
    if (pipe(fds) != 0) {
        error = std::strerror(errno);
        return false;
    }
    finalPath_ = path;
    partPath_ = partialVideoPath(path);
    // A link or file left at the hidden name goes (the link, not its target).
    unlink(partPath_.c_str());
    // "file:" keeps a name such as "pipe:1.mkv" a file; the path starts with
    // '/' or '.', so it cannot read as an option either.
    const std::string output = "file:" + partPath_;
    const std::string size = std::to_string(evenUp(width)) + "x" + std::to_string(evenUp(height));
    const std::string rate = std::to_string(fps);
    std::vector<std::string> args = {ffmpeg,
                                     "-hide_banner",
                                     "-loglevel",
                                     "error",
                                     "-nostdin",
                                     "-y",
                                     "-f",
                                     "rawvideo",
                                     "-pixel_format",
                                     "rgb24",
                                     "-video_size",
                                     size,
                                     "-framerate",
                                     rate,
                                     "-i",
                                     "pipe:0",
                                     "-filter_threads",
                                     "1",
                                     "-pix_fmt",
                                     "yuv420p",
                                     output};
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    const int status =
        posix_spawn(&child_, ffmpeg.c_str(), &actions, nullptr, argv.data(), environ);
    // The write end stays ours alone: a later child holding it would keep
    // ffmpeg waiting for more frames.
    fcntl(fds[1], F_SETFD, FD_CLOEXEC);
    // Best effort: a pipe of the default size only slows the replay.
    fcntl(fds[1], F_SETPIPE_SZ, kPipeBytes);
    const long pipeBytes = fcntl(fds[1], F_GETPIPE_SZ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[0]);
    if (status != 0) {
        close(fds[1]);
        child_ = -1;
        error = "cannot run " + ffmpeg + ": " + std::strerror(status);
        return false;
    }
    input_ = fds[1];
    frameBytes_ = static_cast<std::size_t>(evenUp(width)) *
                  static_cast<std::size_t>(evenUp(height)) * kChannels;
    // Frames are handed to the pipe by reference (vmsplice), so that ffmpeg
    // reads them without the pipe's own pages being made and freed for each
    // one. Once a frame is wholly in the pipe, at most the pipe's size of
    // bytes before its end are unread: a buffer of the ring is written again
    // only after as many frames as that size spans, and two more.
    ring_.clear();
    next_ = 0;
    if (pipeBytes > 0) {
        const std::size_t spanned =
            (static_cast<std::size_t>(pipeBytes) + frameBytes_ - 1) / frameBytes_;
        if (spanned + 2 <= kMostRingFrames) {
            ring_.assign(spanned + 2, std::vector<std::uint8_t>(frameBytes_));
        }
    }
    return true;
}

bool VideoPipe::write(const std::vector<std::uint8_t>& rows, std::string& error) {
    assert(rows.size() == frameBytes_);
    const std::uint8_t* bytes = rows.data();
    bool spliced = false;
    if (!ring_.empty()) {
        // The pipe refers to these bytes until ffmpeg has read them: they go
        // into the ring's next buffer, which ffmpeg has read to its end.
        std::vector<std::uint8_t>& slot = ring_[next_];
        next_ = (next_ + 1) % ring_.size();
        std::memcpy(slot.data(), bytes, frameBytes_);
        bytes = slot.data();
        spliced = true;
    }
    std::size_t done = 0;
    while (done < frameBytes_) {
        ssize_t n = 0;
        if (spliced) {
            iovec part{const_cast<std::uint8_t*>(bytes) + done, frameBytes_ - done};
            n = vmsplice(input_, &part, 1, 0);
        } else {
            n = ::write(input_, bytes + done, frameBytes_ - done);
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            error = "ffmpeg stopped taking frames";
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

void VideoPipe::endChild(bool stop, int& status) {
    if (input_ >= 0) {
        close(input_);
        input_ = -1;
    }
    status = 0;
    if (child_ < 0) {
        return;
    }
    if (stop) {
        kill(child_, SIGTERM);
    }
    while (waitpid(child_, &status, 0) < 0 && errno == EINTR) {
    }
    child_ = -1;
}

bool VideoPipe::finish(std::string& error) {
    const bool started = child_ >= 0;
    int status = 0;
    endChild(false, status);
    if (!started) {
        return true;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        unlink(partPath_.c_str());
        error = "ffmpeg failed (see its message above)";
        return false;
    }
    if (rename(partPath_.c_str(), finalPath_.c_str()) != 0) {
        error = "cannot put the video at " + finalPath_ + ": " + std::strerror(errno);
        unlink(partPath_.c_str());
        return false;
    }
    return true;
}

void VideoPipe::abandon() {
    const bool started = child_ >= 0;
    int status = 0;
    endChild(true, status);
    if (started) {
        unlink(partPath_.c_str());
    }
}
