#include "images/dds_decoder.h"

#include "images/format_checks.h"

#include <cstdint>
#include <cstring>
#include <memory>

namespace {

constexpr std::size_t kHeaderBytes = 128;

std::uint32_t le32(const unsigned char* p) {
    return p[0] | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

} // namespace

FallbackImage decodeDdsData(const unsigned char* data, std::size_t size,
                            const std::function<void(std::size_t offset)>& readUpTo) {
    constexpr std::uint32_t kHeaderSize = 124;
    constexpr std::uint32_t kFormatSize = 32;
    // The header fields SOIL needs set: caps, height, width, pixel format.
    constexpr std::uint32_t kNeeded = 0x1 | 0x2 | 0x4 | 0x1000;
    constexpr std::uint32_t kAlpha = 0x1;
    constexpr std::uint32_t kFourCC = 0x4;
    constexpr std::uint32_t kRgb = 0x40;
    constexpr std::uint32_t kTexture = 0x1000;
    constexpr std::uint32_t kCubemap = 0x200;
    FallbackImage image;
    if (data == nullptr || size < kHeaderBytes || std::memcmp(data, "DDS ", 4) != 0 ||
        le32(data + 4) != kHeaderSize || (le32(data + 8) & kNeeded) != kNeeded ||
        le32(data + 76) != kFormatSize || (le32(data + 80) & (kFourCC | kRgb)) != kRgb ||
        (le32(data + 108) & kTexture) == 0 || (le32(data + 112) & kCubemap) != 0) {
        return image;
    }
    const std::uint32_t height = le32(data + 12);
    const std::uint32_t width = le32(data + 16);
    // SOIL reads 3 bytes a pixel, 4 with alpha, whatever the bit count says.
    const std::size_t channels = (le32(data + 80) & kAlpha) != 0 ? 4 : 3;
    const std::size_t rowBytes = std::size_t{width} * channels;
    if (!images::sizeRejection(width, height).empty() || size - kHeaderBytes < rowBytes * height) {
        return image;
    }
    // Not value-initialised: a page of the image is touched only when its
    // row is written, once the file's rows before it may have been let go of.
    const std::shared_ptr<unsigned char[]> pixels(new unsigned char[rowBytes * height]);
    for (std::size_t y = 0; y < height; ++y) {
        const unsigned char* from = data + kHeaderBytes + y * rowBytes;
        unsigned char* to = pixels.get() + y * rowBytes;
        std::memcpy(to, from, rowBytes);
        for (std::size_t x = 0; x < rowBytes; x += channels) {
            std::swap(to[x], to[x + 2]);
        }
        if (readUpTo) {
            readUpTo(kHeaderBytes + (y + 1) * rowBytes);
        }
    }
    return decodedImage(pixels, width, height, channels);
}
