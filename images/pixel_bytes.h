#pragma once

// A decoded image's bytes, left in the buffer the decoder made them in: a
// vector of ours, or a decoder library's own (a GdkPixbuf's pixels), so
// that handing them on never copies the whole image. Copies share the
// bytes; they are freed when the last copy lets go of them.

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

class PixelBytes {
  public:
    PixelBytes() = default;

    explicit PixelBytes(std::vector<unsigned char> bytes) {
        auto owned = std::make_shared<const std::vector<unsigned char>>(std::move(bytes));
        data_ = owned->data();
        size_ = owned->size();
        owner_ = std::move(owned);
    }

    // `size` bytes at `data`, which live as long as `owner`.
    PixelBytes(const unsigned char* data, std::size_t size, std::shared_ptr<const void> owner)
        : data_(data), size_(size), owner_(std::move(owner)) {}

    const unsigned char* data() const { return data_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    // Lets go of the bytes.
    void clear() { *this = PixelBytes(); }

    friend bool operator==(const PixelBytes& a, const PixelBytes& b) {
        return std::equal(a.data_, a.data_ + a.size_, b.data_, b.data_ + b.size_);
    }
    friend bool operator==(const PixelBytes& a, const std::vector<unsigned char>& b) {
        return std::equal(a.data_, a.data_ + a.size_, b.begin(), b.end());
    }

  private:
    const unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
    std::shared_ptr<const void> owner_;
};
