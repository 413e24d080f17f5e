// PNG. Every chunk must lie inside the file: SOIL copies a chunk by its
// declared length, and grows its buffer for a near-4 GiB length until the size
// wraps. The compressed pixel data is inflated here with zlib and thrown away:
// SOIL's inflater, given a stream that stops short, keeps producing output from
// the zeros it reads past the end until memory runs out, and it never bounds
// the output by the image size.

#include "images/format_checks.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

namespace images {

namespace {

// Scratch output of the inflater, discarded as it fills.
constexpr std::size_t kInflateBytes = 65536;

constexpr std::array<unsigned char, 8> kPngSignature = {0x89, 'P',  'N',  'G',
                                                        '\r', '\n', 0x1A, '\n'};

// Samples a pixel: grey or palette index 1, grey and alpha 2, RGB 3, RGBA 4.
std::uint32_t pngChannels(std::uint32_t colourType) {
    constexpr std::uint32_t kMaxChannels = 4;
    return colourType == 0 || colourType == 3 ? 1
           : colourType == 4                  ? 2
           : colourType == 2                  ? 3
                                              : kMaxChannels;
}

// The most bytes an image's filtered rows can take: each row holds its pixels
// plus a filter byte, and interlacing splits the image into at most 2h + 7
// rows, each with a filter byte and at most one byte of padding.
std::uint64_t pngRawBound(std::uint32_t width, std::uint32_t height, std::uint32_t depth,
                          std::uint32_t colourType) {
    const std::uint32_t channels = pngChannels(colourType);
    const std::uint64_t rowBytes = (std::uint64_t{width} * channels * depth + 7) / 8;
    return std::uint64_t{height} * rowBytes + 2 * (2 * std::uint64_t{height} + 7);
}

// The exact size of an image's filtered rows: a filter byte and the packed
// samples per row, for the whole image or, interlaced, for each of the seven
// Adam7 passes that holds pixels.
std::uint64_t pngRawSize(std::uint32_t width, std::uint32_t height, std::uint32_t bitsPerPixel,
                         bool interlaced) {
    struct Pass {
        std::uint32_t x, y, stepX, stepY;
    };
    constexpr std::array<Pass, 7> kAdam7 = {{{0, 0, 8, 8},
                                             {4, 0, 8, 8},
                                             {0, 4, 4, 8},
                                             {2, 0, 4, 4},
                                             {0, 2, 2, 4},
                                             {1, 0, 2, 2},
                                             {0, 1, 1, 2}}};
    const auto rows = [bitsPerPixel](std::uint64_t w, std::uint64_t h) {
        return w == 0 || h == 0 ? 0 : h * (1 + (w * bitsPerPixel + 7) / 8);
    };
    if (!interlaced) {
        return rows(width, height);
    }
    std::uint64_t total = 0;
    for (const Pass& p : kAdam7) {
        const std::uint64_t w = width > p.x ? (width - p.x + p.stepX - 1) / p.stepX : 0;
        const std::uint64_t h = height > p.y ? (height - p.y + p.stepY - 1) / p.stepY : 0;
        total += rows(w, h);
    }
    return total;
}

// Inflates the concatenated IDAT data as it arrives, counting the output.
class PngInflater {
  public:
    PngInflater() { started_ = inflateInit(&stream_) == Z_OK; }
    ~PngInflater() { inflateEnd(&stream_); }
    PngInflater(const PngInflater&) = delete;
    PngInflater& operator=(const PngInflater&) = delete;

    bool ended() const { return ended_; }
    std::uint64_t produced() const { return stream_.total_out; }

    // False when the data is not a valid zlib stream or outgrows `limit`.
    bool feed(ByteReader& in, std::uint64_t length, std::uint64_t limit) {
        std::array<unsigned char, kWindowBytes> input{};
        std::array<unsigned char, kInflateBytes> output{};
        while (length > 0 && !ended_) {
            const std::size_t count =
                static_cast<std::size_t>(std::min<std::uint64_t>(length, input.size()));
            if (!started_ || !in.bytes(input.data(), count)) {
                return false;
            }
            length -= count;
            stream_.next_in = input.data();
            stream_.avail_in = static_cast<uInt>(count);
            do {
                stream_.next_out = output.data();
                stream_.avail_out = static_cast<uInt>(output.size());
                const int status = inflate(&stream_, Z_NO_FLUSH);
                if (status == Z_STREAM_END) {
                    ended_ = true;
                } else if (status != Z_OK && status != Z_BUF_ERROR) {
                    return false;
                }
                if (stream_.total_out > limit) {
                    return false;
                }
            } while (stream_.avail_out == 0 && !ended_);
        }
        return true;
    }

  private:
    z_stream stream_{};
    bool started_ = false;
    bool ended_ = false;
};

} // namespace

bool isPng(ByteReader& in) {
    return startsWith(in, kPngSignature.data(), kPngSignature.size());
}

} // namespace images

bool isPngSoilRefuses(const unsigned char* head, std::size_t size) {
    constexpr std::uint32_t kIhdr = 0x49484452;
    constexpr std::uint32_t kIhdrLength = 13;
    constexpr std::uint32_t kSoilDepth = 8;
    images::ByteReader in(head, size);
    std::uint32_t length = 0;
    std::uint32_t type = 0;
    std::uint32_t depth = 0;
    std::uint32_t interlace = 0;
    if (!images::isPng(in) || !in.uintBE(4, length) || !in.uintBE(4, type) ||
        length != kIhdrLength || type != kIhdr) {
        return false;
    }
    // Width and height, then the depth; colour type, compression and
    // filter, then the interlace method.
    in.skip(8);
    if (!in.uintBE(1, depth)) {
        return false;
    }
    in.skip(3);
    return in.uintBE(1, interlace) && (depth != kSoilDepth || interlace != 0);
}

namespace images {

std::string checkPng(ByteReader& in) {
    // Length, type and CRC around each chunk's data.
    constexpr std::uint64_t kChunkOverhead = 12;
    constexpr std::uint32_t kIhdr = 0x49484452;
    constexpr std::uint32_t kIdat = 0x49444154;
    constexpr std::uint32_t kIend = 0x49454E44;
    constexpr std::uint32_t kIhdrLength = 13;
    in.seek(kPngSignature.size());
    PngInflater inflater;
    std::uint64_t rawBound = 0;
    std::uint64_t rawSize = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool sawData = false;
    while (in.remaining() > 0) {
        if (in.remaining() < kChunkOverhead) {
            return "truncated PNG chunk";
        }
        const std::uint64_t chunkStart = in.tell();
        std::uint32_t length = 0;
        std::uint32_t type = 0;
        in.uintBE(4, length);
        in.uintBE(4, type);
        if (length > in.remaining() - 4) {
            return "truncated PNG chunk";
        }
        if (type == kIend) {
            break;
        }
        if (type == kIhdr && length == kIhdrLength) {
            std::uint32_t depth = 0;
            std::uint32_t colourType = 0;
            std::uint32_t compression = 0;
            std::uint32_t filter = 0;
            std::uint32_t interlace = 0;
            in.uintBE(4, width);
            in.uintBE(4, height);
            in.uintBE(1, depth);
            in.uintBE(1, colourType);
            in.uintBE(1, compression);
            in.uintBE(1, filter);
            in.uintBE(1, interlace);
            const std::string size = sizeRejection(width, height);
            if (!size.empty()) {
                return size;
            }
            rawBound = pngRawBound(width, height, depth, colourType);
            rawSize = pngRawSize(width, height, depth * pngChannels(colourType), interlace == 1);
        }
        if (type == kIdat) {
            sawData = true;
            if (!inflater.feed(in, length, rawBound)) {
                return "corrupt PNG image data";
            }
        }
        in.seek(chunkStart + kChunkOverhead + length);
    }
    // A PNG without pixels would be filled from nothing by its decoder, and
    // so would one whose data ends before the last row.
    if (rawBound == 0) {
        return "";
    }
    if (!sawData || !inflater.ended() || inflater.produced() < rawSize) {
        return truncatedText(in, "PNG", width, height);
    }
    return "";
}

} // namespace images
