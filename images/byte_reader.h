#pragma once

// The byte reader every format check walks a file with: sequential and random
// reads over a memory block, or over an open file through one small window.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <istream>

namespace images {

// Bytes of a file held at once while a check walks it.
constexpr std::size_t kWindowBytes = 16384;

// Sequential and random reads over a memory block or an open file. A file is
// read through one window of kWindowBytes, so a check of a large file never
// holds more than that.
class ByteReader {
  public:
    ByteReader(const unsigned char* data, std::size_t size) : data_(data), size_(size) {}
    ByteReader(std::istream* file, std::uint64_t size) : file_(file), size_(size) {}

    std::uint64_t size() const { return size_; }
    std::uint64_t tell() const { return pos_; }
    std::uint64_t remaining() const { return pos_ < size_ ? size_ - pos_ : 0; }
    void seek(std::uint64_t pos) { pos_ = pos; }
    void skip(std::uint64_t count) { pos_ += count; }

    // The next byte, or -1 past the end.
    int byte() {
        unsigned char value = 0;
        return bytes(&value, 1) ? value : -1;
    }

    // Copies `count` bytes; false, with the position at the end, when fewer remain.
    bool bytes(unsigned char* out, std::size_t count) {
        while (count > 0) {
            if (pos_ >= size_) {
                return false;
            }
            const unsigned char* from = nullptr;
            std::uint64_t available = size_ - pos_;
            if (data_ != nullptr) {
                from = data_ + pos_;
            } else {
                if (pos_ < windowStart_ || pos_ >= windowStart_ + windowLength_) {
                    if (!fill()) {
                        return false;
                    }
                }
                from =
                    reinterpret_cast<const unsigned char*>(window_.data()) + (pos_ - windowStart_);
                available = std::min(available, windowStart_ + windowLength_ - pos_);
            }
            const std::size_t step =
                static_cast<std::size_t>(std::min<std::uint64_t>(available, count));
            std::memcpy(out, from, step);
            out += step;
            count -= step;
            pos_ += step;
        }
        return true;
    }

    // Moves to the next byte equal to `value` (or to the end) and returns how
    // many bytes it passed. Over memory a memchr, not a byte at a time.
    std::uint64_t skipTo(unsigned char value) {
        const std::uint64_t start = pos_;
        if (pos_ >= size_) {
            return 0;
        }
        if (data_ != nullptr) {
            const void* found =
                std::memchr(data_ + pos_, value, static_cast<std::size_t>(size_ - pos_));
            pos_ =
                found != nullptr
                    ? static_cast<std::uint64_t>(static_cast<const unsigned char*>(found) - data_)
                    : size_;
            return pos_ - start;
        }
        for (;;) {
            const std::uint64_t at = pos_;
            const int next = byte();
            if (next < 0 || next == value) {
                pos_ = next < 0 ? std::min(pos_, size_) : at;
                return pos_ - start;
            }
        }
    }

    // Unsigned integers of 2 or 4 bytes, little- or big-endian.
    bool uintLE(int count, std::uint32_t& value) { return readUint(count, false, value); }
    bool uintBE(int count, std::uint32_t& value) { return readUint(count, true, value); }

  private:
    bool readUint(int count, bool bigEndian, std::uint32_t& value) {
        std::array<unsigned char, 4> raw{};
        if (!bytes(raw.data(), static_cast<std::size_t>(count))) {
            return false;
        }
        value = 0;
        for (int i = 0; i < count; ++i) {
            const int shift = 8 * (bigEndian ? count - 1 - i : i);
            value |= static_cast<std::uint32_t>(raw[static_cast<std::size_t>(i)]) << shift;
        }
        return true;
    }

    bool fill() {
        file_->clear();
        file_->seekg(static_cast<std::streamoff>(pos_));
        file_->read(window_.data(), static_cast<std::streamsize>(window_.size()));
        windowStart_ = pos_;
        windowLength_ = static_cast<std::uint64_t>(file_->gcount());
        return windowLength_ > 0;
    }

    const unsigned char* data_ = nullptr;
    std::istream* file_ = nullptr;
    std::uint64_t size_ = 0;
    std::uint64_t pos_ = 0;
    std::uint64_t windowStart_ = 0;
    std::uint64_t windowLength_ = 0;
    std::array<char, kWindowBytes> window_{};
};

// True when the data begins with `prefix`; reads from the start.
inline bool startsWith(ByteReader& in, const unsigned char* prefix, std::size_t length) {
    in.seek(0);
    for (std::size_t i = 0; i < length; ++i) {
        if (in.byte() != prefix[i]) {
            return false;
        }
    }
    return true;
}

inline bool startsWith(ByteReader& in, const char* prefix) {
    return startsWith(in, reinterpret_cast<const unsigned char*>(prefix), std::strlen(prefix));
}

} // namespace images
