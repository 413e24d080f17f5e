#include "record/session_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {

// Waits until the descriptor has something to read (or its end); after
// kPipeQuietMs of nothing, `waiting` is called once and the wait goes on.
void awaitInput(int fd, bool& said, const std::function<void()>& waiting) {
    pollfd input = {fd, POLLIN, 0};
    for (;;) {
        const int ready = poll(&input, 1, said || !waiting ? -1 : kPipeQuietMs);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready == 0) {
            said = true;
            waiting();
            continue;
        }
        return; // readable, ended, or an error that read reports
    }
}

// Reads what the descriptor holds up to the cap; false with the reason.
bool readCapped(int fd, bool pipe, std::string& text, std::string& error,
                const std::function<void()>& waiting) {
    char buffer[1 << 16];
    bool said = false;
    for (;;) {
        if (pipe) {
            awaitInput(fd, said, waiting);
        }
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            error = std::strerror(errno);
            return false;
        }
        if (got == 0) {
            return true;
        }
        if (text.size() + static_cast<std::size_t>(got) > kMaximumSessionBytes) {
            error = "longer than " + std::to_string(kMaximumSessionBytes >> 20) +
                    " MB, more than any session holds";
            return false;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

// A regular file or a pipe, opened without side effects: anything else is
// refused by what stat says before it is opened, and again by what the open
// descriptor is (the path may have changed in between).
int openSessionFile(const std::string& path, std::string& error) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        error = std::strerror(errno);
        return -1;
    }
    const auto kindError = [&error](mode_t mode) {
        error = S_ISDIR(mode) ? "a folder, not a session file"
                              : "not a regular file or a pipe, so not a session file";
        return -1;
    };
    if (!S_ISREG(info.st_mode) && !S_ISFIFO(info.st_mode)) {
        return kindError(info.st_mode);
    }
    // A pipe waits for its writer, as `cat` does; a regular file never blocks.
    const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | (S_ISREG(info.st_mode) ? O_NONBLOCK : 0);
    const int fd = open(path.c_str(), flags);
    if (fd < 0) {
        error = std::strerror(errno);
        return -1;
    }
    if (fstat(fd, &info) != 0 || (!S_ISREG(info.st_mode) && !S_ISFIFO(info.st_mode))) {
        close(fd);
        return kindError(info.st_mode);
    }
    if (S_ISREG(info.st_mode) && static_cast<std::uint64_t>(info.st_size) > kMaximumSessionBytes) {
        close(fd);
        error = "longer than " + std::to_string(kMaximumSessionBytes >> 20) +
                " MB, more than any session holds";
        return -1;
    }
    return fd;
}

} // namespace

bool readSessionFile(const std::string& path, Session& session, std::string& error,
                     const std::function<void()>& waiting) {
    const int fd = openSessionFile(path, error);
    if (fd < 0) {
        error = printable(path) + ": " + error;
        return false;
    }
    struct stat info;
    const bool pipe = fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode);
    std::string text;
    const bool read = readCapped(fd, pipe, text, error, waiting);
    close(fd);
    if (!read) {
        error = printable(path) + ": " + error;
        return false;
    }
    if (!parseSession(text, session, error)) {
        error = printable(path) + ": " + error;
        return false;
    }
    return true;
}
