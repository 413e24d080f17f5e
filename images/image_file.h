#pragma once

// An image file read once, whole, into memory: the check, the content hash
// and every decoder then look at those bytes, so a file changed, swapped or
// replaced by a FIFO after it was read changes nothing of the load.

#include <cstddef>
#include <cstdint>
#include <string>

// Largest file read: the largest raw image a decoder takes (kMaxImagePixels
// of 8 bytes, a PNG of 16-bit RGBA: 512 MiB) and 1 MiB of headers, filter
// bytes and metadata.
inline constexpr std::uint64_t kMaxImageFileBytes = (std::uint64_t{1} << 29) + (1u << 20);

// A file's bytes in memory of their own (an anonymous mapping), whose pages
// a decoder has read for the last time can be given back while it goes on:
// the file and the image it decodes to need not be held whole at once.
class FileBytes {
  public:
    FileBytes() = default;
    // `size` bytes of zeros; throws std::bad_alloc when they cannot be had.
    explicit FileBytes(std::size_t size);
    ~FileBytes();
    FileBytes(FileBytes&& other) noexcept;
    FileBytes& operator=(FileBytes&& other) noexcept;
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    unsigned char* data() { return data_; }
    const unsigned char* data() const { return data_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    // Keeps the first `size` bytes (no more than there are).
    void shrink(std::size_t size);
    // Gives back the whole pages before `offset`, which are read no more
    // (read again, they hold zeros).
    void releaseBefore(std::size_t offset);
    // Gives back every byte.
    void clear() { *this = FileBytes(); }

  private:
    unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
    // The mapping's own length, and how much of it has been given back.
    std::size_t mapped_ = 0;
    std::size_t released_ = 0;
};

struct ImageFileBytes {
    // Empty after a failure, and for an empty file or a folder (which no
    // decoder reads).
    FileBytes bytes;
    // "" when read; otherwise SOIL's words for a file that cannot be opened
    // ("Unable to open file"), "not a regular file" for a FIFO, device or
    // socket (opened without blocking and never read), or why the read failed.
    std::string failure;
};

// Opens the path once, without following it into a FIFO or device, and reads
// at most kMaxImageFileBytes: the size it has when opened.
ImageFileBytes readImageFile(const std::string& path);
