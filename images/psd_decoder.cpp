/*
 * Turns an uncompressed PSD with four 8-bit channels in RGB mode into interleaved pixels. The
 * fixed header is checked first, then three variable-length sections are stepped over to find the
 * planes, which are interleaved a band of rows at a time. Input that fails a check returns a
 * default FallbackImage before pixel memory is allocated.
 */
#include "images/psd_decoder.h"

#include "images/format_checks.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

constexpr std::size_t kHeaderBytes = 26;
constexpr std::size_t kChannels = 4;
// Rows of every plane read before their bytes are given back.
constexpr std::size_t kBandRows = 64;

// Most significant byte first: 01 02 gives 258. Nothing is bounds-checked here, so callers check
// the size before reading.
std::uint32_t be(const unsigned char* p, int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i) {
        value = value << 8 | p[i];
    }
    return value;
}

} // namespace

FallbackImage
decodePsdData(const unsigned char* data, std::size_t size,
              const std::function<void(std::size_t begin, std::size_t end)>& readRange) {
    constexpr std::uint32_t kVersion = 1;
    constexpr std::uint32_t kDepth = 8;
    constexpr std::uint32_t kRgbMode = 3;
    constexpr std::uint32_t kRaw = 0;
    FallbackImage image;
    if (data == nullptr || size < kHeaderBytes || std::memcmp(data, "8BPS", 4) != 0 ||
        be(data + 4, 2) != kVersion || be(data + 12, 2) != kChannels ||
        be(data + 22, 2) != kDepth || be(data + 24, 2) != kRgbMode) {
        return image;
    }
    const std::uint32_t height = be(data + 14, 4);
    const std::uint32_t width = be(data + 18, 4);
    if (!images::sizeRejection(width, height).empty()) {
        return image;
    }
    // Colour mode data, image resources, layer and mask information.
    std::size_t at = kHeaderBytes;
    for (int section = 0; section < 3; ++section) {
        // `at` never passes `size`, so neither subtraction wraps. With 14 bytes left, a length up
        // to 10 is accepted.
        if (size - at < 4 || be(data + at, 4) > size - at - 4) {
            return image;
        }
        at += 4 + be(data + at, 4);
    }
    const std::size_t pixels = std::size_t{width} * height;
    if (size - at < 2 || be(data + at, 2) != kRaw || size - at - 2 < kChannels * pixels) {
        return image;
    }
    const unsigned char* planes = data + at + 2;
    // Not value-initialised: a page of the image is touched only when its
    // band is written, once the file's bands before it may have been let go of.
    const std::shared_ptr<unsigned char[]> rgba(new unsigned char[kChannels * pixels]);
    // The last band may be shorter: 150 rows go as 64, 64 and 22.
    for (std::size_t top = 0; top < height; top += kBandRows) {
        const std::size_t first = top * width;
        const std::size_t count = std::min<std::size_t>(kBandRows, height - top) * width;
        for (std::size_t c = 0; c < kChannels; ++c) {
            const unsigned char* from = planes + c * pixels + first;
            // At width 10, the second band has `first` 640, so plane 2 starts writing at byte
            // 2562.
            unsigned char* to = rgba.get() + kChannels * first + c;
            for (std::size_t i = 0; i < count; ++i) {
                to[kChannels * i] = from[i];
            }
        }
        // Reported only once the whole band is copied, as four separate ranges because the planes
        // lie `pixels` bytes apart. Offsets count from `data`, with the end exclusive.
        if (readRange) {
            for (std::size_t c = 0; c < kChannels; ++c) {
                const std::size_t begin =
                    static_cast<std::size_t>(planes - data) + c * pixels + first;
                readRange(begin, begin + count);
            }
        }
    }
    return decodedImage(rgba, width, height, kChannels);
}
