#include "record/video_pipe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "record/child_program.h"
#include "record/session.h"

namespace {
constexpr int kChannels = 3;
constexpr int kBgraChannels = 4;
// Frames so small that more than this many fit the pipe are written by copy.
constexpr std::size_t kMostRingFrames = 8;
// ffmpeg's messages are read in chunks of this size and kept up to the
// other (one line of them is shown).
constexpr std::size_t kMessageChunk = 4096;
constexpr std::size_t kKeptMessageBytes = 4096;

// The encoder's frame threads: one a core up to kMostEncoderThreads. Each
// holds frames of its own; at 1920 x 1080 past 8 of them x264 went no faster
// here and took nearly twice the memory (22 by its own choice on 15 cores:
// 736 MB, 8: 413 MB, both with the shorter look-ahead).
constexpr unsigned kMostEncoderThreads = 8;
// Frames x264 looks ahead to share out its bits: 10 for its default of 40
// took a quarter less time and a quarter less memory at 1920 x 1080, the
// video 4 % smaller.
constexpr int kLookaheadFrames = 10;

unsigned encoderThreads(unsigned cores) {
    return std::clamp(cores, 1u, kMostEncoderThreads);
}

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
    // With <= the entry after the last colon is visited too; the loop ends because start then
    // becomes size + 1.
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

std::vector<std::string> videoArguments(const std::string& ffmpeg, int width, int height, int fps,
                                        const std::string& output) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    const std::string threads = std::to_string(encoderThreads(std::thread::hardware_concurrency()));
    // clang-format off
    return {ffmpeg, "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
            "-f", "rawvideo", "-pixel_format", "rgb24", "-video_size", size,
            "-framerate", std::to_string(fps), "-i", "pipe:0",
            "-filter_threads", "1", "-pix_fmt", "yuv420p",
            "-threads", threads, "-rc-lookahead", std::to_string(kLookaheadFrames),
            output};
    // clang-format on
}

std::size_t videoRingFrames(std::size_t frameBytes, std::size_t pipeBytes) {
    const std::size_t spanned = (pipeBytes + frameBytes - 1) / frameBytes;
    return spanned + 2 <= kMostRingFrames ? spanned + 2 : 0;
}

VideoPipe::~VideoPipe() {
    abandon();
}

bool VideoPipe::start(const std::string& ffmpeg, const std::string& path, bool replace, int width,
                      int height, int fps, std::string& error) {
    if (!file_.create(path, error)) {
        return false;
    }
    replace_ = replace;
    int frames[2];
    int messages[2];
    if (pipe2(frames, O_CLOEXEC) != 0) {
        error = std::strerror(errno);
        return false;
    }
    if (pipe2(messages, O_CLOEXEC) != 0) {
        error = std::strerror(errno);
        close(frames[0]);
        close(frames[1]);
        return false;
    }
    // "file:" keeps a name such as "pipe:1.mkv" a file; the private path
    // starts with its folder, so it cannot read as an option either.
    const int status = startChildProgram(
        videoArguments(ffmpeg, evenUp(width), evenUp(height), fps, "file:" + file_.path()),
        ChildStreams{frames[0], -1, messages[1]}, nullptr, false, child_);
    close(frames[0]);
    close(messages[1]);
    if (status != 0) {
        close(frames[1]);
        close(messages[0]);
        error = "cannot run " + ffmpeg + ": " + std::strerror(status);
        return false;
    }
    // Best effort: a pipe of the default size only slows the replay.
    fcntl(frames[1], F_SETPIPE_SZ, static_cast<int>(kVideoPipeBytes));
    const long pipeBytes = fcntl(frames[1], F_GETPIPE_SZ);
    input_ = frames[1];
    messages_.clear();
    messageReader_ = std::thread([this, fd = messages[0]] {
        char buffer[kMessageChunk];
        for (;;) {
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                break;
            }
            const std::size_t room =
                kKeptMessageBytes - std::min(kKeptMessageBytes, messages_.size());
            messages_.append(buffer, std::min(room, static_cast<std::size_t>(n)));
        }
        close(fd);
    });
    frameBytes_ = static_cast<std::size_t>(evenUp(width)) *
                  static_cast<std::size_t>(evenUp(height)) * kChannels;
    // Frames are handed to the pipe by reference (vmsplice), so that ffmpeg
    // reads them without the pipe's own pages being made and freed for each
    // one. Once a frame is wholly in the pipe, at most the pipe's size of
    // bytes before its end are unread: a buffer of the ring is written again
    // only after as many frames as that size spans, and two more.
    ring_.assign(pipeBytes > 0 ? videoRingFrames(frameBytes_, static_cast<std::size_t>(pipeBytes))
                               : 0,
                 std::vector<std::uint8_t>(frameBytes_));
    next_ = 0;
    return true;
}

bool VideoPipe::write(const std::vector<std::uint8_t>& rows, std::string& error) {
    assert(rows.size() == frameBytes_);
    if (input_ < 0) {
        error = ffmpegSaid("ffmpeg stopped taking frames");
        return false;
    }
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
            // ffmpeg has ended (or closed its input): what it said says why.
            endChild(false);
            error = ffmpegSaid("ffmpeg stopped taking frames");
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

int VideoPipe::endChild(bool stop) {
    if (input_ >= 0) {
        close(input_);
        input_ = -1;
    }
    int status = -1;
    if (child_ >= 0) {
        if (stop) {
            kill(child_, SIGTERM);
        }
        while (waitpid(child_, &status, 0) < 0 && errno == EINTR) {
        }
        child_ = -1;
    }
    if (messageReader_.joinable()) {
        messageReader_.join();
    }
    return status;
}

std::string ffmpegMessageLine(const std::string& said, const std::string& privatePath,
                              const std::string& userPath) {
    std::string line = said.substr(0, said.find('\n'));
    // ffmpeg names the file by its private path; the user knows the other.
    const std::string privateName = "file:" + privatePath;
    for (std::size_t at = line.find(privateName); at != std::string::npos;
         at = line.find(privateName, at + userPath.size())) {
        line.replace(at, privateName.size(), userPath);
    }
    return line.empty() ? line : "ffmpeg: " + printable(line);
}

std::string VideoPipe::ffmpegSaid(const std::string& otherwise) const {
    const std::string line = ffmpegMessageLine(messages_, file_.path(), file_.destination());
    return line.empty() ? otherwise : line;
}

bool VideoPipe::finish(std::string& error) {
    const bool started = child_ >= 0;
    const int status = endChild(false);
    if (!started) {
        return true;
    }
    const bool exited = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!exited || !messages_.empty()) {
        error = ffmpegSaid(WIFEXITED(status)
                               ? "ffmpeg ended with status " + std::to_string(WEXITSTATUS(status))
                               : std::string("ffmpeg was killed"));
        file_.remove();
        return false;
    }
    return file_.putInPlace(replace_, error);
}

void VideoPipe::abandon() {
    endChild(true);
    file_.remove();
}
