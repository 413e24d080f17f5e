#pragma once

// A second image decoder for the JPEG, PNG and BMP variants SOIL (2008)
// refuses although they are valid: progressive JPEG; PNG of 1, 2, 4 or 16
// bits a sample or interlaced; BMP with colour masks, version 4 and 5
// headers, 1 bit a pixel or run-length coding. It is GdkPixbuf, given the
// loader type named by the file's signature, so that no other GdkPixbuf
// format or module can be reached from a file.
//
// An image whose announced size is past kMaxImageSide or kMaxImagePixels is
// refused before any pixels are allocated, and so is a decoded one.
//
// Use: only after imageDataRejection() has accepted the file's bytes and
// SOIL has refused them; the pixels are prepared as SOIL's are
// (render/texture_prepare.h), which makes size, mipmaps, row order,
// premultiplied alpha, compression and the texture's parameters those of
// SOIL's path.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "images/pixel_bytes.h"

struct FallbackImage {
    // False when the data is not a JPEG, PNG or BMP this decoder reads (no
    // such signature, or the file cannot be opened): SOIL's reason stands.
    bool attempted = false;
    // Set when the decoder was tried and failed: what is wrong, in words.
    std::string reason;
    // Rows from the top of the image down, packed without padding; 3 channels
    // (RGB) or 4 (RGBA, not premultiplied), 8 bits each. The second decoder
    // leaves them in GdkPixbuf's own buffer.
    PixelBytes pixels;
    int width = 0;
    int height = 0;
    int channels = 0;

    bool decoded() const { return attempted && reason.empty(); }
};

// A decoded image of width x height pixels of `channels` bytes, packed rows
// top down, held by `pixels`.
inline FallbackImage decodedImage(std::shared_ptr<unsigned char[]> pixels, std::size_t width,
                                  std::size_t height, std::size_t channels) {
    FallbackImage image;
    image.attempted = true;
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.channels = static_cast<int>(channels);
    image.pixels = PixelBytes(pixels.get(), width * height * channels, pixels);
    return image;
}

// Decodes the file at `path`, read in blocks as it is decoded.
FallbackImage decodeFallbackFile(const std::string& path);

// Decodes an image already in memory, fed to the decoder a block at a time;
// `readUpTo`, when given, is told after each block that no byte before the
// offset it is given will be read again, for the caller to let them go.
FallbackImage decodeFallbackData(const unsigned char* data, std::size_t size,
                                 const std::function<void(std::size_t offset)>& readUpTo = {});

// The decoder fed as the file is read, block by block, so that the file is
// never held whole: made with the file's first bytes (at least its first 64,
// or all of it) and its size, written every block in order from the first,
// then finished once.
class FallbackFeed {
  public:
    FallbackFeed(const unsigned char* head, std::size_t headSize, std::uint64_t total);
    ~FallbackFeed();
    FallbackFeed(const FallbackFeed&) = delete;
    FallbackFeed& operator=(const FallbackFeed&) = delete;

    // False once the decoder has failed, has seen a JPEG's end, or was never
    // started (not attempted, or refused from the head): later blocks are
    // ignored.
    bool wantsMore() const;
    void write(const unsigned char* data, std::size_t size);
    FallbackImage finish();

  private:
    struct State;
    std::unique_ptr<State> state_;
};
