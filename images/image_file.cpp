/*
 * Reads an image file once, from start to end, either into an anonymous mapping or through a
 * stream buffer that keeps only the file's head and the latest block. ImageFile owns the
 * descriptor and the one read position, which both ways advance, so bytes it has delivered cannot
 * be asked of it again. FileBytes owns the mapping and can return pages while a decoder works
 * through them. Failures to open or read are kept as text in ImageFile, and once one is set no
 * more bytes are delivered.
 */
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
    // mmap refuses a length of zero, so an empty object simply has no mapping and a null data
    // pointer.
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
        // The old mapping goes before the new one is taken over. clear() relies on this: it
        // assigns an empty object, which unmaps everything at once.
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
    // Only the visible size changes; mapped_ keeps the full length, which the destructor needs to
    // unmap the whole block.
    size_ = std::min(size, size_);
}

void FileBytes::releaseBefore(std::size_t offset) {
    release(released_, offset);
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    // Rounded down to a page boundary, so a partly read page stays and is returned by a later
    // call. With 4096-byte pages, offset 10000 releases up to 8192, and a following offset 13000
    // releases 8192 to 12288. The maximum keeps an earlier offset from moving the mark back.
    released_ = std::max(released_, std::min(offset, size_) / page * page);
}

void FileBytes::release(std::size_t begin, std::size_t end) {
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    // The start rounds up and the end rounds down, so bytes outside the range never lose their
    // page. With 4096-byte pages, 5000 to 13000 releases only 8192 to 12288, and a range without a
    // whole page releases nothing.
    const std::size_t first = (begin + page - 1) / page * page;
    const std::size_t last = std::min(end, size_) / page * page;
    if (last > first) {
        ::madvise(data_ + first, last - first, MADV_DONTNEED);
    }
}

namespace {

constexpr const char* kCannotOpen = "Unable to open file";

// Bytes read at a time by ImageFileStream.
constexpr std::size_t kStreamBlockBytes = 65536;

} // namespace

ImageFile::ImageFile(const std::string& path) {
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    struct stat status {};
    if (fd_ < 0 || ::fstat(fd_, &status) != 0) {
        failure_ = kCannotOpen;
        return;
    }
    // A folder leaves the size at 0 with no failure text, so it reads like an empty file.
    if (S_ISDIR(status.st_mode)) {
        return;
    }
    if (!S_ISREG(status.st_mode)) {
        failure_ = "not a regular file";
        return;
    }
    const auto size = static_cast<std::uint64_t>(status.st_size);
    if (size > kMaxImageFileBytes) {
        failure_ = "file too large: " + std::to_string(size) + " bytes";
        return;
    }
    size_ = size;
}

ImageFile::~ImageFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

std::size_t ImageFile::read(unsigned char* out, std::size_t capacity) {
    std::size_t done = 0;
    // Loops because one system call may deliver less than was asked; a short result therefore
    // means the end of the file or a full count of what was left.
    while (failure_.empty() && read_ < size_ && done < capacity) {
        const auto wanted =
            static_cast<std::size_t>(std::min<std::uint64_t>(capacity - done, size_ - read_));
        const ssize_t got = ::read(fd_, out + done, wanted);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // Returns 0 even if earlier rounds of this call stored bytes, so a caller never takes a
        // partial block for good data.
        if (got < 0) {
            failure_ = std::string("the file could not be read: ") + std::strerror(errno);
            return 0;
        }
        if (got == 0) {
            // Shrunk since it was opened: what it held is what is loaded.
            size_ = read_;
            break;
        }
        done += static_cast<std::size_t>(got);
        read_ += static_cast<std::uint64_t>(got);
    }
    return done;
}

void ImageFile::readRest(FileBytes& bytes, std::size_t from) {
    while (from < bytes.size()) {
        const std::size_t got = read(bytes.data() + from, bytes.size() - from);
        if (got == 0) {
            break;
        }
        from += got;
    }
    // The mapping was sized from the length at opening, so a file that ended sooner is cut to what
    // arrived, without the zeros behind it.
    if (failure_.empty()) {
        bytes.shrink(from);
    } else {
        bytes.clear();
    }
}

ImageFileBytes readImageFile(const std::string& path) {
    ImageFile opened(path);
    ImageFileBytes file;
    file.failure = opened.failure();
    if (!file.failure.empty()) {
        return file;
    }
    file.bytes = FileBytes(static_cast<std::size_t>(opened.size()));
    opened.readRest(file.bytes, 0);
    file.failure = opened.failure();
    return file;
}

// The file must already have been read up to exactly headSize, since the first block is taken to
// start there. The head is not copied and must outlive the stream, as must the file. With an empty
// head, this constructor reads the first block itself.
ImageFileStream::ImageFileStream(ImageFile& file, const unsigned char* head, std::size_t headSize,
                                 Seen seen)
    : file_(file), head_(head), headSize_(headSize), seen_(std::move(seen)),
      block_(kStreamBlockBytes), read_(headSize) {
    show(0);
}

void ImageFileStream::drain() {
    // Each round overwrites the block without resetting the get area, so this belongs after the
    // last read through the stream.
    while (readBlock()) {
    }
}

bool ImageFileStream::readBlock() {
    const std::size_t got = file_.read(block_.data(), block_.size());
    if (got == 0) {
        return false;
    }
    blockStart_ = read_;
    blockSize_ = got;
    read_ += got;
    seen_(block_.data(), got);
    return true;
}

bool ImageFileStream::show(std::uint64_t position) {
    // The get area is the head or the last block; its bytes are characters.
    const auto showFrom = [this, position](const unsigned char* bytes, std::uint64_t start,
                                           std::size_t size) {
        char* first = reinterpret_cast<char*>(const_cast<unsigned char*>(bytes));
        setg(first, first + (position - start), first + size);
        shownStart_ = start;
        return true;
    };
    if (position < headSize_) {
        return showFrom(head_, 0, headSize_);
    }
    // A jump forward reads every block in between, so skipped bytes still reach seen_ in order.
    while (position >= read_) {
        if (!readBlock()) {
            return false;
        }
    }
    // Earlier blocks are gone. With a 512-byte head and full blocks, once the second block is
    // loaded, positions 512 to 66047 can no longer be shown.
    if (position < blockStart_ || blockSize_ == 0) {
        return false;
    }
    return showFrom(block_.data(), blockStart_, blockSize_);
}

ImageFileStream::int_type ImageFileStream::underflow() {
    // The offset just past the get area. After the head has been shown again this is headSize_,
    // which can be served only while the first block is still the one held.
    const std::uint64_t next = shownStart_ + static_cast<std::uint64_t>(egptr() - eback());
    if (gptr() < egptr()) {
        return traits_type::to_int_type(*gptr());
    }
    return show(next) ? traits_type::to_int_type(*gptr()) : traits_type::eof();
}

ImageFileStream::pos_type ImageFileStream::seekoff(off_type offset,
                                                   std::ios_base::seekdir direction,
                                                   std::ios_base::openmode which) {
    const auto here = static_cast<off_type>(shownStart_) + (gptr() - eback());
    const off_type base = direction == std::ios_base::beg   ? 0
                          : direction == std::ios_base::cur ? here
                                                            : static_cast<off_type>(file_.size());
    // Even a query of the current position passes through show, which may load the next block.
    return seekpos(pos_type(base + offset), which);
}

ImageFileStream::pos_type ImageFileStream::seekpos(pos_type position, std::ios_base::openmode) {
    const auto at = static_cast<off_type>(position);
    // A position equal to the file's size fails too, as there is no byte there to show.
    if (at < 0 || !show(static_cast<std::uint64_t>(at))) {
        return pos_type(off_type(-1));
    }
    return position;
}
