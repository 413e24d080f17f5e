// BMP. The declared size is checked, for every info header a decoder reads.

#include "images/format_checks.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

namespace images {

namespace {

// The depths, in bits a pixel, that BMP defines.
constexpr std::array<std::uint32_t, 7> kDepths = {1, 2, 4, 8, 16, 24, 32};

struct BmpLayout {
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint32_t bitsPerPixel = 0;
    std::uint32_t compression = 0;
    std::uint64_t dataStart = 0;
};

// The fewest bytes a BMP of this layout takes. SOIL refuses run-length
// coding but reads every other coding as plain rows (JPEG or PNG inside,
// OS/2 Huffman or 24-bit runs, codings no format defines), and the second
// decoder reads no coding but plain rows, bit fields and runs: so runs need
// their least bytes, and every other coding the bytes of plain rows. An
// image without a depth of its own (JPEG or PNG inside) needs a byte of
// pixels: SOIL skips to the pixel offset before it judges the depth, and
// reads far past the data when the offset lies past its end.
std::uint64_t leastBmpBytes(const BmpLayout& b) {
    constexpr std::uint32_t kRle8 = 1;
    constexpr std::uint32_t kRle4 = 2;
    const auto w = static_cast<std::uint64_t>(b.width);
    const auto h = static_cast<std::uint64_t>(b.height);
    if ((b.compression == kRle8 && b.bitsPerPixel == 8) ||
        (b.compression == kRle4 && b.bitsPerPixel == 4)) {
        // Every pixel coded, each row by runs of at most 255 pixels (2 bytes
        // each) and ended by a 2-byte end of line, the last by the end of
        // the bitmap. A file that ends early or jumps over pixels leaves
        // them to the decoder to invent: counted as missing.
        constexpr std::uint64_t kMaxRunPixels = 255;
        return b.dataStart + h * ((w + kMaxRunPixels - 1) / kMaxRunPixels * 2 + 2);
    }
    if (std::find(kDepths.begin(), kDepths.end(), b.bitsPerPixel) != kDepths.end()) {
        // Rows padded to 4 bytes; the last row's padding may be left out.
        const std::uint64_t rowBits = w * b.bitsPerPixel;
        const std::uint64_t stride = (rowBits + 31) / 32 * 4;
        return b.dataStart + stride * (h - 1) + (rowBits + 7) / 8;
    }
    return b.dataStart + 1;
}

} // namespace

bool isKnownBmpHeaderSize(std::uint32_t size) {
    constexpr std::array<std::uint32_t, 7> kSizes = {kBmpCoreHeaderSize, 40, 52, 56, 64, 108, 124};
    return std::find(kSizes.begin(), kSizes.end(), size) != kSizes.end();
}

bool isBmp(ByteReader& in) {
    return startsWith(in, "BM");
}

std::string checkBmp(ByteReader& in) {
    constexpr std::uint64_t kPixelOffsetAt = 10;
    in.seek(kPixelOffsetAt);
    std::uint32_t pixelOffset = 0;
    std::uint32_t headerSize = 0;
    if (!in.uintLE(4, pixelOffset) || !in.uintLE(4, headerSize) ||
        !isKnownBmpHeaderSize(headerSize)) {
        return "";
    }
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    const int fieldBytes = headerSize == kBmpCoreHeaderSize ? 2 : 4;
    if (!in.uintLE(fieldBytes, width) || !in.uintLE(fieldBytes, height)) {
        return "truncated BMP header";
    }
    BmpLayout layout;
    if (headerSize == kBmpCoreHeaderSize) {
        layout.width = width;
        layout.height = height;
    } else {
        // The height's sign gives the row order; SOIL keeps the magnitude.
        layout.width = static_cast<std::int32_t>(width);
        const std::int64_t rows = static_cast<std::int32_t>(height);
        layout.height = rows < 0 ? -rows : rows;
    }
    const std::string size = sizeRejection(layout.width, layout.height);
    if (!size.empty()) {
        return size;
    }
    std::uint32_t planes = 0;
    in.uintLE(2, planes);
    in.uintLE(2, layout.bitsPerPixel);
    if (headerSize != kBmpCoreHeaderSize) {
        in.uintLE(4, layout.compression);
    }
    // A depth no format defines: SOIL would read such pixels 4 bytes each,
    // from nothing when the file holds none. Only an embedded JPEG or PNG
    // has none of its own.
    constexpr std::uint32_t kJpeg = 4;
    constexpr std::uint32_t kPng = 5;
    const bool embedded = layout.compression == kJpeg || layout.compression == kPng;
    if (std::find(kDepths.begin(), kDepths.end(), layout.bitsPerPixel) == kDepths.end() &&
        !(embedded && layout.bitsPerPixel == 0)) {
        return "unsupported BMP depth: " + std::to_string(layout.bitsPerPixel) + " bits a pixel";
    }
    // The pixels start at the offset the file header gives, and never
    // inside the headers.
    layout.dataStart = std::max<std::uint64_t>(pixelOffset, kBmpInfoHeaderOffset + headerSize);
    return truncationRejection(in, "BMP", leastBmpBytes(layout), layout.width, layout.height);
}

} // namespace images
