#include "images/image_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr const char* kCannotOpen = "Unable to open file";

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

} // namespace

ImageFileBytes readImageFile(const std::string& path) {
    ImageFileBytes file;
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.get() < 0) {
        file.failure = kCannotOpen;
        return file;
    }
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) {
        file.failure = kCannotOpen;
        return file;
    }
    if (S_ISDIR(status.st_mode)) {
        return file;
    }
    if (!S_ISREG(status.st_mode)) {
        file.failure = "not a regular file";
        return file;
    }
    const auto size = static_cast<std::uint64_t>(status.st_size);
    if (size > kMaxImageFileBytes) {
        file.failure = "file too large: " + std::to_string(size) + " bytes";
        return file;
    }
    file.bytes.resize(static_cast<std::size_t>(size));
    std::size_t done = 0;
    while (done < file.bytes.size()) {
        const ssize_t got = ::read(fd.get(), file.bytes.data() + done, file.bytes.size() - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            file.bytes = {};
            file.failure = std::string("the file could not be read: ") + std::strerror(errno);
            return file;
        }
        if (got == 0) {
            // Shrunk since it was opened: what it held is what is loaded.
            file.bytes.resize(done);
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return file;
}
