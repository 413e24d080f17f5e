// BMP. The declared size is checked, for every info header a decoder reads.

#include "images/format_checks.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

namespace images {

namespace {

// Info header sizes a decoder reads: SOIL's (core, version 3, version 3 with
// alpha mask, version 4) and the second decoder's (those, version 3 with
// colour masks, OS/2 version 2, version 5). Either calls any other BMP unknown.
constexpr std::uint32_t kBmpCoreHeaderSize = 12;
constexpr std::array<std::uint32_t, 7> kBmpHeaderSizes = {
    kBmpCoreHeaderSize, 40, 52, 56, 64, 108, 124};

} // namespace

bool isBmp(ByteReader& in) {
    return startsWith(in, "BM");
}

std::string checkBmp(ByteReader& in) {
    constexpr std::uint64_t kInfoHeaderOffset = 14;
    in.seek(kInfoHeaderOffset);
    std::uint32_t headerSize = 0;
    if (!in.uintLE(4, headerSize) || std::find(kBmpHeaderSizes.begin(), kBmpHeaderSizes.end(),
                                               headerSize) == kBmpHeaderSizes.end()) {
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
