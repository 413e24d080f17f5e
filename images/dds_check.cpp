// DDS. SOIL computes its buffer as width * height * 4 in 32 bits and then reads
// as many blocks as the header announces, mipmaps skipped one by one.

#include "images/format_checks.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace images {

namespace {

struct DdsHeader {
    std::uint32_t size, flags, height, width, pitch, depth, mipCount;
    std::uint32_t formatSize, formatFlags, fourCC;
    std::uint32_t caps1, caps2;
};

constexpr std::uint64_t kDdsHeaderBytes = 128;
constexpr std::uint32_t kDdsFormatAlpha = 0x1;
constexpr std::uint32_t kDdsFormatFourCC = 0x4;
constexpr std::uint32_t kDdsFormatRgb = 0x40;
constexpr std::uint32_t kDdsCapsComplex = 0x8;
constexpr std::uint32_t kDdsCapsMipmap = 0x400000;
constexpr std::uint32_t kDdsCaps2Cubemap = 0x200;
constexpr std::uint32_t kDdsCubeFaces = 6;
constexpr std::uint32_t kDdsHeaderSize = 124;

bool readDdsHeader(ByteReader& in, DdsHeader& h) {
    constexpr std::uint64_t kFormatOffset = 76;
    constexpr std::uint64_t kCapsOffset = 108;
    in.seek(4);
    if (!in.uintLE(4, h.size) || !in.uintLE(4, h.flags) || !in.uintLE(4, h.height) ||
        !in.uintLE(4, h.width) || !in.uintLE(4, h.pitch) || !in.uintLE(4, h.depth) ||
        !in.uintLE(4, h.mipCount)) {
        return false;
    }
    in.seek(kFormatOffset);
    if (!in.uintLE(4, h.formatSize) || !in.uintLE(4, h.formatFlags) || !in.uintLE(4, h.fourCC)) {
        return false;
    }
    in.seek(kCapsOffset);
    return in.uintLE(4, h.caps1) && in.uintLE(4, h.caps2);
}

// Mipmap levels of a full chain down to 1 x 1: 1 + floor(log2(largest side)).
std::uint32_t fullMipChain(std::uint32_t width, std::uint32_t height) {
    std::uint32_t side = width > height ? width : height;
    std::uint32_t levels = 1;
    while (side > 1) {
        side >>= 1;
        ++levels;
    }
    return levels;
}

} // namespace

bool isDds(ByteReader& in) {
    return startsWith(in, "DDS ");
}

std::string checkDds(ByteReader& in) {
    // SOIL copies the whole header before looking at it.
    DdsHeader h{};
    if (in.size() < kDdsHeaderBytes || !readDdsHeader(in, h)) {
        return "truncated DDS header";
    }
    if (h.size != kDdsHeaderSize) {
        return "";
    }
    // SOIL keeps cube faces stacked vertically in one image.
    const bool cubemap = (h.caps2 & kDdsCaps2Cubemap) != 0 && h.width == h.height;
    const std::uint32_t faces = cubemap ? kDdsCubeFaces : 1;
    const std::string size = sizeRejection(h.width, std::int64_t{h.height} * faces);
    if (!size.empty()) {
        return size;
    }
    const bool hasMipmaps = (h.caps1 & (kDdsCapsComplex | kDdsCapsMipmap)) != 0 && h.mipCount > 1;
    if (hasMipmaps && h.mipCount > fullMipChain(h.width, h.height)) {
        return "bad DDS mipmap count: " + std::to_string(h.mipCount);
    }
    const std::uint32_t levels = hasMipmaps ? h.mipCount : 1;
    // Bytes of one level: 4 x 4 blocks of blockBytes for DXT, else whole
    // pixels of pixelBytes (a 1 x 1 "block").
    std::uint64_t blockSide = 1;
    std::uint64_t blockBytes = 0;
    if ((h.formatFlags & kDdsFormatFourCC) != 0) {
        // SOIL takes the last FourCC character as the DXT number.
        const std::uint32_t family = h.fourCC >> 24;
        if (family < '1' || family > '5') {
            return "";
        }
        blockSide = 4;
        blockBytes = family == '1' ? 8 : 16;
    } else if ((h.formatFlags & kDdsFormatRgb) != 0) {
        // SOIL reads 3 bytes a pixel, 4 with alpha, whatever the bit count says.
        blockBytes = (h.formatFlags & kDdsFormatAlpha) != 0 ? 4 : 3;
    } else {
        return "";
    }
    std::uint64_t faceBytes = 0;
    for (std::uint32_t level = 0; level < levels; ++level) {
        const std::uint64_t w = std::max<std::uint64_t>(1, h.width >> level);
        const std::uint64_t hh = std::max<std::uint64_t>(1, h.height >> level);
        faceBytes +=
            ((w + blockSide - 1) / blockSide) * ((hh + blockSide - 1) / blockSide) * blockBytes;
    }
    return truncationRejection(in, "DDS", kDdsHeaderBytes + faceBytes * faces, h.width,
                               std::int64_t{h.height} * faces);
}

} // namespace images
