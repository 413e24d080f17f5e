// BMP. The declared size is checked, for every info header a decoder reads.

#include "images/format_checks.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

namespace images {

bool isKnownBmpHeaderSize(std::uint32_t size) {
    constexpr std::array<std::uint32_t, 7> kSizes = {kBmpCoreHeaderSize, 40, 52, 56, 64, 108, 124};
    return std::find(kSizes.begin(), kSizes.end(), size) != kSizes.end();
}

bool isBmp(ByteReader& in) {
    return startsWith(in, "BM");
}

std::string checkBmp(ByteReader& in) {
    in.seek(kBmpInfoHeaderOffset);
    std::uint32_t headerSize = 0;
    if (!in.uintLE(4, headerSize) || !isKnownBmpHeaderSize(headerSize)) {
        return "";
    }
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    const int fieldBytes = headerSize == kBmpCoreHeaderSize ? 2 : 4;
    if (!in.uintLE(fieldBytes, width) || !in.uintLE(fieldBytes, height)) {
        return "truncated BMP header";
    }
    if (headerSize == kBmpCoreHeaderSize) {
        return sizeRejection(width, height);
    }
    // The height's sign gives the row order; SOIL keeps the magnitude.
    const std::int64_t rows = static_cast<std::int32_t>(height);
    return sizeRejection(static_cast<std::int32_t>(width), rows < 0 ? -rows : rows);
}

} // namespace images
