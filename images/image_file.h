#pragma once

// An image file opened once and read once, whole into memory or as a stream
// of blocks: the check, the content hash and every decoder then look at
// those bytes, so a file changed, swapped or replaced by a FIFO after it was
// opened changes nothing of the load.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <streambuf>
#include <string>
#include <vector>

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
    // Gives back the whole pages inside [begin, end), which are read no more.
    void release(std::size_t begin, std::size_t end);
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

// An image file opened once, without following it into a FIFO or device,
// and read from its start, in order, at most the size it has when opened
// (no more than kMaxImageFileBytes).
class ImageFile {
  public:
    explicit ImageFile(const std::string& path);
    ~ImageFile();
    ImageFile(const ImageFile&) = delete;
    ImageFile& operator=(const ImageFile&) = delete;

    // As ImageFileBytes::failure says; set too when a read fails.
    const std::string& failure() const { return failure_; }
    // The size when opened; 0 for a folder and after a failure to open.
    std::uint64_t size() const { return size_; }
    // Reads up to `capacity` more bytes into `out`: how many, 0 at the end
    // (or, for a file shrunk since it was opened, where it now ends) and
    // after a failure.
    std::size_t read(unsigned char* out, std::size_t capacity);
    // Reads the rest into `bytes`, whose first `from` bytes hold what was
    // read before, and keeps only what the file held; cleared on a failure.
    void readRest(FileBytes& bytes, std::size_t from);

  private:
    int fd_ = -1;
    std::uint64_t size_ = 0;
    std::uint64_t read_ = 0;
    std::string failure_;
};

// Opens the path once and reads it whole.
ImageFileBytes readImageFile(const std::string& path);

// The file's bytes as a stream read once, in order, for a check (a
// ByteReader) to walk without the file being held: each block, as it is
// read, is handed to `seen`. Positions before the last block are served only
// within the first bytes, read before, which a check looks at again.
class ImageFileStream : public std::streambuf {
  public:
    using Seen = std::function<void(const unsigned char* block, std::size_t size)>;
    // `head` holds the file's first bytes, already read (and seen).
    ImageFileStream(ImageFile& file, const unsigned char* head, std::size_t headSize, Seen seen);
    // Reads to the end, so that every byte is seen.
    void drain();

  protected:
    int_type underflow() override;
    pos_type seekoff(off_type offset, std::ios_base::seekdir direction,
                     std::ios_base::openmode which) override;
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override;

  private:
    // Makes `position` the next byte read; false when it is past the end or
    // before the last block and past the head.
    bool show(std::uint64_t position);
    bool readBlock();

    ImageFile& file_;
    const unsigned char* head_;
    std::size_t headSize_;
    Seen seen_;
    std::vector<unsigned char> block_;
    std::uint64_t blockStart_ = 0;
    std::size_t blockSize_ = 0;
    // File offsets of the get area's first byte and of the next byte to read.
    std::uint64_t shownStart_ = 0;
    std::uint64_t read_ = 0;
};
