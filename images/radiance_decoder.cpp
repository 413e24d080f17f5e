#include "images/radiance_decoder.h"

#include "images/format_checks.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

constexpr std::size_t kRgbeBytes = 4;
constexpr int kRgbChannels = 3;

// The byte SOIL makes of mantissa m under exponent e: the value m * 2^(e - 136)
// (zero when e is 0) raised to 1/2.2 in double precision, then scaled to
// 0..255 and rounded in single precision, clamped, truncated.
std::vector<unsigned char> rgbeToByteTable() {
    constexpr float kGamma = 1.0f / 2.2f;
    constexpr int kExponentBias = 128 + 8;
    std::vector<unsigned char> table(256 * 256, 0);
    for (int e = 1; e < 256; ++e) {
        const auto scale = static_cast<float>(std::ldexp(1.0f, e - kExponentBias));
        for (int m = 0; m < 256; ++m) {
            const float value = static_cast<float>(m) * scale;
            float z = static_cast<float>(
                          std::pow(static_cast<double>(value), static_cast<double>(kGamma))) *
                          255 +
                      0.5f;
            z = z < 0 ? 0 : (z > 255 ? 255 : z);
            table[static_cast<std::size_t>(e) << 8 | static_cast<std::size_t>(m)] =
                static_cast<unsigned char>(static_cast<int>(z));
        }
    }
    return table;
}

// One run-length scanline into `rgbe` (4 bytes a pixel), its 4-byte start
// already read. The image check has walked the runs: a run past the line or
// a zero count cannot occur, but are refused all the same.
bool readRleScanline(images::ByteReader& in, std::vector<unsigned char>& rgbe, std::size_t width) {
    constexpr int kRunFlag = 128;
    for (std::size_t component = 0; component < kRgbeBytes; ++component) {
        std::size_t x = 0;
        while (x < width) {
            const int count = in.byte();
            if (count <= 0) {
                return false;
            }
            const bool isRun = count > kRunFlag;
            const std::size_t length = static_cast<std::size_t>(isRun ? count - kRunFlag : count);
            if (x + length > width) {
                return false;
            }
            int value = isRun ? in.byte() : 0;
            for (std::size_t i = 0; i < length; ++i, ++x) {
                value = isRun ? value : in.byte();
                if (value < 0) {
                    return false;
                }
                rgbe[x * kRgbeBytes + component] = static_cast<unsigned char>(value);
            }
        }
    }
    return true;
}

} // namespace

bool isRadianceData(const unsigned char* data, std::size_t size) {
    images::ByteReader in(data, size);
    return images::isHdr(in);
}

FallbackImage decodeRadianceData(const unsigned char* data, std::size_t size,
                                 const std::function<void(std::size_t offset)>& readUpTo) {
    FallbackImage image;
    images::ByteReader in(data, size);
    long width = 0;
    long height = 0;
    if (!images::isHdr(in) || !images::readHdrHeader(in, width, height)) {
        return image;
    }
    image.attempted = true;
    image.reason = images::sizeRejection(width, height);
    if (!image.reason.empty()) {
        return image;
    }
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    const std::vector<unsigned char> toByte = rgbeToByteTable();
    std::vector<unsigned char> rgbe(w * kRgbeBytes);
    std::vector<unsigned char> pixels(w * h * kRgbChannels);
    // SOIL reads flat pixels at widths that cannot be run-length coded. A
    // scanline that does not start like a run-length one starts the image
    // again: it is the top left pixel of a whole flat image.
    bool flat = !images::isHdrRleWidth(width);
    for (std::size_t row = 0; row < h; ++row) {
        bool read = false;
        if (flat) {
            read = in.bytes(rgbe.data(), rgbe.size());
        } else if (in.bytes(rgbe.data(), kRgbeBytes)) {
            const bool rle = rgbe[0] == 2 && rgbe[1] == 2 && (rgbe[2] & 0x80) == 0;
            const bool rightLength = (std::size_t{rgbe[2]} << 8 | rgbe[3]) == w;
            if (!rle) {
                flat = true;
                row = 0;
            }
            read = rle ? rightLength && readRleScanline(in, rgbe, w)
                       : in.bytes(rgbe.data() + kRgbeBytes, rgbe.size() - kRgbeBytes);
        }
        if (!read) {
            image.reason = "truncated HDR data";
            return image;
        }
        if (readUpTo) {
            readUpTo(static_cast<std::size_t>(in.tell()));
        }
        unsigned char* out = pixels.data() + row * w * kRgbChannels;
        for (std::size_t x = 0; x < w; ++x) {
            const std::size_t exponent = std::size_t{rgbe[x * kRgbeBytes + 3]} << 8;
            for (std::size_t c = 0; c < kRgbChannels; ++c) {
                out[x * kRgbChannels + c] = toByte[exponent | rgbe[x * kRgbeBytes + c]];
            }
        }
    }
    image.pixels = PixelBytes(std::move(pixels));
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.channels = kRgbChannels;
    return image;
}
