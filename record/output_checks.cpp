/*
 * Tests a replay's output paths by trying them, and reports a refusal as one line in `error`. The
 * frames folder is made if needed and then probed with a temporary folder; the video path is
 * judged by its file type and whether it exists. The container check goes furthest: it runs ffmpeg
 * on a tiny input of zeros, collects what it prints through a pipe under a deadline, and accepts
 * only a clean exit without a word.
 */
#include "record/output_checks.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "record/child_program.h"
#include "record/private_file.h"
#include "record/session.h"
#include "record/video_pipe.h"

namespace {

// Must stay the start of the names FrameWriter::write gives its files, or old frames go unnoticed.
constexpr const char* kFramePrefix = "frame-";
// The container check's frames: the fewest that show a muxer writing one
// file per video (two), of the smallest size the encoder takes.
constexpr int kProbeFrames = 2;
constexpr int kProbeSide = 2;
// What is kept of ffmpeg's words while it checks (one line is shown).
constexpr std::size_t kKeptMessageBytes = 4096;

// Only the start of the name is compared, so frame-notes.txt counts as well. A folder that cannot
// be opened counts as holding none.
bool holdsFrameFiles(const std::string& path) {
    DIR* folder = opendir(path.c_str());
    if (folder == nullptr) {
        return false;
    }
    bool found = false;
    while (const dirent* entry = readdir(folder)) {
        if (std::strncmp(entry->d_name, kFramePrefix, std::strlen(kFramePrefix)) == 0) {
            found = true;
            break;
        }
    }
    closedir(folder);
    return found;
}

// Whether a file can be made in `folder`: by making one (a folder, at once
// removed), as permissions alone do not say it (a read-only mount, a
// file system that is full of inodes, root's rights).
bool canWriteIn(const std::string& folder, std::string& reason) {
    // mkdtemp writes the chosen name over the X's, so the string must be writable and afterwards
    // names the folder to remove.
    std::string pattern = folder + "/.veldrune-check-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        reason = std::strerror(errno);
        return false;
    }
    rmdir(pattern.c_str());
    return true;
}

} // namespace

bool prepareFramesFolder(const std::string& dir, bool overwrite, std::string& error) {
    const std::string named = "--frames " + printable(dir) + ": ";
    struct stat info;
    // Any failure of stat leads to mkdir, whose errno then explains the refusal: a missing parent
    // is reported there, and so is a link that points nowhere, as mkdir finds the name taken.
    if (stat(dir.c_str(), &info) == 0) {
        if (!S_ISDIR(info.st_mode)) {
            error = named + "not a folder";
            return false;
        }
        if (!overwrite && holdsFrameFiles(dir)) {
            error = named + "holds frame files already; --overwrite replaces them";
            return false;
        }
    } else if (mkdir(dir.c_str(), 0777) != 0) {
        error = named + std::strerror(errno);
        return false;
    }
    std::string reason;
    if (!canWriteIn(dir, reason)) {
        error = named + "cannot write in it: " + reason;
        return false;
    }
    return true;
}

bool checkVideoPath(const std::string& path, bool overwrite, std::string& error) {
    const std::string named = "--video " + printable(path) + ": ";
    const std::string folder = folderOf(path);
    struct stat info;
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        error = named + "there is no folder " + printable(folder);
        return false;
    }
    // stat follows links, so a link to a folder is refused as a folder. If it fails, nothing is
    // there or a link leads nowhere, which the lstat below tells apart.
    if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        error = named + (S_ISDIR(info.st_mode)    ? "a folder, not a file"
                         : S_ISFIFO(info.st_mode) ? "a FIFO, not a file"
                                                  : "a device, not a file");
        return false;
    }
    if (!overwrite && lstat(path.c_str(), &info) == 0) {
        error = printable(path) + ": exists; --overwrite replaces it";
        return false;
    }
    return true;
}

bool checkVideoContainer(const std::string& ffmpeg, const std::string& path, int fps,
                         std::string& error, std::chrono::milliseconds timeout) {
    const std::string named = "--video " + printable(path) + ": ";
    PrivateFile probe;
    std::string reason;
    if (!probe.create(path, reason)) {
        error = named + reason;
        return false;
    }
    std::vector<std::string> arguments =
        videoArguments(ffmpeg, kProbeSide, kProbeSide, fps, "file:" + probe.path());
    // The output path is the last argument, and ffmpeg applies options to the file named after
    // them, so the frame limit goes just before it. The limit is also what ends the run, as
    // /dev/zero never does.
    arguments.insert(arguments.end() - 1, {"-frames:v", std::to_string(kProbeFrames)});
    const int zeros = open("/dev/zero", O_RDONLY | O_CLOEXEC);
    int messages[2] = {-1, -1};
    if (zeros < 0 || pipe2(messages, O_CLOEXEC) != 0) {
        error = named + "cannot ask ffmpeg: " + std::strerror(errno);
        if (zeros >= 0) {
            close(zeros);
        }
        return false;
    }
    pid_t child = -1;
    const int status =
        startChildProgram(arguments, ChildStreams{zeros, -1, messages[1]}, nullptr, false, child);
    close(zeros);
    // The child must hold the only write end left: read reports the end only when every copy is
    // closed, and ours would keep the loop going until the deadline.
    close(messages[1]);
    // ffmpeg reads nothing of ours: its words are read to their end (or
    // until the time is up), then it is waited for.
    std::string said;
    char buffer[kKeptMessageBytes];
    // Fixed once before the loop, so neither interrupted calls nor a steady flow of messages can
    // stretch the wait.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    bool timedOut = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd readable = {messages[0], POLLIN, 0};
        // A negative timeout would make poll wait forever, hence the floor of 0. When the start
        // failed there is no child and no writer, so read finds the end at once without polling.
        const int ready =
            status == 0 ? poll(&readable, 1, static_cast<int>(std::max<long long>(0, left.count())))
                        : 1;
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready == 0) {
            timedOut = true;
            break;
        }
        const ssize_t n = read(messages[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        // Keeps the first 4096 bytes but goes on reading, so that ffmpeg never blocks on a full
        // pipe. With 4000 kept and 200 read, 96 are added; after that, none.
        said.append(buffer, std::min(static_cast<std::size_t>(n),
                                     kKeptMessageBytes - std::min(kKeptMessageBytes, said.size())));
    }
    close(messages[0]);
    // Returns before waitpid, since no child was started; `status` holds the error number from the
    // spawn.
    if (status != 0) {
        error = named + "cannot run " + ffmpeg + ": " + std::strerror(status);
        return false;
    }
    if (timedOut) {
        // Killed before the wait below, which has no time limit of its own; the wait is still
        // needed to collect the ended child.
        kill(child, SIGKILL);
    }
    int ended = 0;
    while (waitpid(child, &ended, 0) < 0 && errno == EINTR) {
    }
    if (timedOut) {
        error = named + "ffmpeg gave no answer within " + std::to_string(timeout.count()) +
                " ms when asked to write a test video";
        return false;
    }
    // Anything printed counts as a refusal, even when ffmpeg exits with 0.
    const bool ok = WIFEXITED(ended) && WEXITSTATUS(ended) == 0 && said.empty();
    if (!ok) {
        const std::string line = ffmpegMessageLine(said, probe.path(), path);
        error = named + "ffmpeg cannot write a video of that name" +
                (line.empty() ? std::string() : " (" + line + ")");
    }
    return ok;
}
