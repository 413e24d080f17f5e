#include "record/session_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

SessionWriter::~SessionWriter() {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

bool SessionWriter::open(const std::string& path, bool overwrite, std::string& error) {
    // Never through a link, and a file that exists is someone's recording.
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK |
                      (overwrite ? O_TRUNC : O_EXCL);
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) {
        const int reason = errno;
        // A folder is named so before anything is said of replacing it.
        struct stat existing;
        const bool folder = (reason == EEXIST || reason == EISDIR) &&
                            lstat(path.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode);
        error = printable(path) + ": " +
                (folder             ? std::string("a folder, not a file")
                 : reason == EEXIST ? std::string("exists; --overwrite replaces it")
                                    : std::string(std::strerror(reason)));
        return false;
    }
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        error = printable(path) + ": not a regular file";
        return false;
    }
    file_ = fdopen(fd, "w");
    if (file_ == nullptr) {
        ::close(fd);
        error = printable(path) + ": " + std::strerror(errno);
        return false;
    }
    put(sessionHeader());
    if (!good_) {
        error = printable(path) + ": cannot write";
    }
    return good_;
}

void SessionWriter::write(const SessionEvent& event) {
    put(formatSessionEvent(event));
}

// One line at a time, handed to the system at once: a signal ends the
// program between two whole lines.
void SessionWriter::put(const std::string& line) {
    if (file_ == nullptr || !good_) {
        return;
    }
    good_ = std::fputs(line.c_str(), file_) >= 0 && std::fflush(file_) == 0;
}
