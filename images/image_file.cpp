#include "images/image_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

FileBytes::FileBytes(std::size_t size) : size_(size), mapped_(size) {
    if (size == 0) {
        return;
    }
    void* block = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) {
        throw std::bad_alloc();
    }
    data_ = static_cast<unsigned char*>(block);
}

FileBytes::~FileBytes() {
    if (data_ != nullptr) {
        ::munmap(data_, mapped_);
    }
}

FileBytes::FileBytes(FileBytes&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, 0)), released_(std::exchange(other.released_, 0)) {}

FileBytes& FileBytes::operator=(FileBytes&& other) noexcept {
    if (this != &other) {
        if (data_ != nullptr) {
            ::munmap(data_, mapped_);
        }
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        mapped_ = std::exchange(other.mapped_, 0);
        released_ = std::exchange(other.released_, 0);
    }
    return *this;
}

void FileBytes::shrink(std::size_t size) {
    size_ = std::min(size, size_);
}

void FileBytes::releaseBefore(std::size_t offset) {
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t end = std::min(offset, size_) / page * page;
    if (end > released_) {
        ::madvise(data_ + released_, end - released_, MADV_DONTNEED);
        released_ = end;
    }
}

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
    file.bytes = FileBytes(static_cast<std::size_t>(size));
    std::size_t done = 0;
    while (done < file.bytes.size()) {
        const ssize_t got = ::read(fd.get(), file.bytes.data() + done, file.bytes.size() - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            file.bytes.clear();
            file.failure = std::string("the file could not be read: ") + std::strerror(errno);
            return file;
        }
        if (got == 0) {
            // Shrunk since it was opened: what it held is what is loaded.
            file.bytes.shrink(done);
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return file;
}
