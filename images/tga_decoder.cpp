#include "images/tga_decoder.h"

#include <cstdint>
#include <memory>

namespace {

constexpr std::size_t kHeaderBytes = 18;
constexpr unsigned kTrueColour = 2;
// The descriptor bit that says the rows run from the top down.
constexpr unsigned kTopDown = 0x20;

unsigned le16(const unsigned char* p) {
    return p[0] | static_cast<unsigned>(p[1]) << 8;
}

} // namespace

FallbackImage decodeTgaData(const unsigned char* data, std::size_t size,
                            const std::function<void(std::size_t offset)>& readUpTo) {
    FallbackImage image;
    if (data == nullptr || size < kHeaderBytes || data[1] != 0 || data[2] != kTrueColour) {
        return image;
    }
    const std::size_t width = le16(data + 12);
    const std::size_t height = le16(data + 14);
    const unsigned bits = data[16];
    const std::size_t channels = bits / 8;
    const std::size_t start = kHeaderBytes + data[0];
    const std::size_t rowBytes = width * channels;
    if ((bits != 24 && bits != 32) || width == 0 || height == 0 ||
        size - start < rowBytes * height || start > size) {
        return image;
    }
    const bool topDown = (data[17] & kTopDown) != 0;
    // Not value-initialised: a page of the image is touched only when its
    // row is written, once the file's rows before it may have been let go of.
    const std::shared_ptr<unsigned char[]> pixels(new unsigned char[rowBytes * height]);
    for (std::size_t y = 0; y < height; ++y) {
        const unsigned char* from = data + start + y * rowBytes;
        unsigned char* to = pixels.get() + (topDown ? y : height - 1 - y) * rowBytes;
        for (std::size_t x = 0; x < rowBytes; x += channels) {
            to[x] = from[x + 2];
            to[x + 1] = from[x + 1];
            to[x + 2] = from[x];
            if (channels == 4) {
                to[x + 3] = from[x + 3];
            }
        }
        if (readUpTo) {
            readUpTo(start + (y + 1) * rowBytes);
        }
    }
    return decodedImage(pixels, width, height, channels);
}
