#include "images/png_decoder.h"

#include "images/format_checks.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr std::array<unsigned char, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Length, type and CRC around each chunk's data.
constexpr std::size_t kChunkOverhead = 12;
constexpr std::size_t kIhdrLength = 13;
constexpr std::size_t kMaxPaletteEntries = 256;

constexpr std::uint32_t chunkType(const char (&name)[5]) {
    return std::uint32_t{static_cast<unsigned char>(name[0])} << 24 |
           std::uint32_t{static_cast<unsigned char>(name[1])} << 16 |
           std::uint32_t{static_cast<unsigned char>(name[2])} << 8 |
           std::uint32_t{static_cast<unsigned char>(name[3])};
}

std::uint32_t bigEndian(const unsigned char* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 |
           std::uint32_t{p[3]};
}

enum ColourType : unsigned { kGrey = 0, kRgb = 2, kPalette = 3, kGreyAlpha = 4, kRgba = 6 };

unsigned samplesOf(unsigned colourType) {
    switch (colourType) {
    case kGrey:
    case kPalette:
        return 1;
    case kGreyAlpha:
        return 2;
    case kRgb:
        return 3;
    case kRgba:
        return 4;
    default:
        return 0;
    }
}

int paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Undoes a row's filter in place; `prior` is the row above (zeros for the
// first). False for an unknown filter.
bool unfilter(unsigned filter, unsigned char* row, const unsigned char* prior, std::size_t size,
              std::size_t bpp) {
    enum : unsigned { kNone, kSub, kUp, kAverage, kPaeth };
    for (std::size_t i = 0; i < size; ++i) {
        const int left = i >= bpp ? row[i - bpp] : 0;
        const int up = prior[i];
        const int upLeft = i >= bpp ? prior[i - bpp] : 0;
        int add = 0;
        switch (filter) {
        case kNone:
            return true;
        case kSub:
            add = left;
            break;
        case kUp:
            add = up;
            break;
        case kAverage:
            add = (left + up) / 2;
            break;
        case kPaeth:
            add = paeth(left, up, upLeft);
            break;
        default:
            return false;
        }
        row[i] = static_cast<unsigned char>(row[i] + add);
    }
    return filter <= kPaeth;
}

struct Header {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    unsigned colourType = 0;
};

struct Inflater {
    z_stream stream{};
    bool started = false;
    Inflater() { started = inflateInit(&stream) == Z_OK; }
    ~Inflater() { inflateEnd(&stream); }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
};

// The image's filtered rows, from the IDAT chunks in order, a row at a time.
class RowSource {
  public:
    RowSource(const unsigned char* data, std::size_t size, std::size_t at)
        : data_(data), size_(size), next_(at) {}

    // Fills `row` whole; false when the data runs out or is not deflate.
    bool read(unsigned char* row, std::size_t rowSize) {
        z_stream& z = inflater_.stream;
        z.next_out = row;
        z.avail_out = static_cast<uInt>(rowSize);
        while (z.avail_out > 0) {
            if (z.avail_in == 0 && !nextData()) {
                return false;
            }
            const int status = inflate(&z, Z_NO_FLUSH);
            if (status == Z_STREAM_END) {
                ended_ = true;
                return z.avail_out == 0;
            }
            if (!inflater_.started || (status != Z_OK && status != Z_BUF_ERROR)) {
                return false;
            }
        }
        return true;
    }

    // True when the stream holds no byte past the rows read.
    bool endsHere() {
        unsigned char extra = 0;
        if (ended_) {
            return true;
        }
        // The stream's end is yet to be read: nothing may come before it.
        return !read(&extra, 1) && ended_ && inflater_.stream.avail_out == 1;
    }

    // Where the chunk after the last IDAT read starts.
    std::size_t nextChunk() const { return next_; }

  private:
    // Moves the input to the next IDAT chunk's data.
    bool nextData() {
        while (next_ + kChunkOverhead <= size_) {
            const std::uint32_t length = bigEndian(data_ + next_);
            const std::uint32_t type = bigEndian(data_ + next_ + 4);
            const std::size_t start = next_ + 8;
            if (length > size_ - start - 4 || type != chunkType("IDAT")) {
                return false;
            }
            next_ = start + length + 4;
            if (length > 0) {
                inflater_.stream.next_in = const_cast<unsigned char*>(data_ + start);
                inflater_.stream.avail_in = length;
                return true;
            }
        }
        return false;
    }

    const unsigned char* data_;
    std::size_t size_;
    std::size_t next_;
    Inflater inflater_;
    bool ended_ = false;
};

// The chunks after the rows, up to IEND, are ones SOIL reads past: ancillary
// ones only (lower-case first letter). SOIL refuses an unknown critical chunk
// or data that ends without IEND; anything else after the rows is left to it.
bool endsAsSoilReadsIt(const unsigned char* data, std::size_t size, std::size_t at) {
    while (at + kChunkOverhead <= size) {
        const std::uint32_t length = bigEndian(data + at);
        const std::uint32_t type = bigEndian(data + at + 4);
        if (type == chunkType("IEND")) {
            return true;
        }
        if (length > size - at - kChunkOverhead || (data[at + 4] & 0x20) == 0) {
            return false;
        }
        at += kChunkOverhead + length;
    }
    return false;
}

} // namespace

FallbackImage decodePngData(const unsigned char* data, std::size_t size) {
    FallbackImage failed;
    if (data == nullptr || size < kSignature.size() + kChunkOverhead + kIhdrLength ||
        std::memcmp(data, kSignature.data(), kSignature.size()) != 0) {
        return failed;
    }
    Header header;
    std::array<unsigned char, 4 * kMaxPaletteEntries> palette{};
    std::size_t paletteEntries = 0;
    // A palette with alpha.
    bool transparent = false;
    std::size_t at = kSignature.size();
    bool first = true;
    // The chunks before the first IDAT, which is where the rows start.
    for (;;) {
        if (at + kChunkOverhead > size) {
            return failed;
        }
        const std::uint32_t length = bigEndian(data + at);
        const std::uint32_t type = bigEndian(data + at + 4);
        const unsigned char* body = data + at + 8;
        if (length > size - at - kChunkOverhead) {
            return failed;
        }
        if (first != (type == chunkType("IHDR"))) {
            return failed;
        }
        first = false;
        if (type == chunkType("IDAT")) {
            break;
        }
        if (type == chunkType("IHDR")) {
            constexpr unsigned kDepth = 8;
            header.width = bigEndian(body);
            header.height = bigEndian(body + 4);
            header.colourType = body[9];
            // Depth, colour type, compression, filter method, interlacing.
            if (length != kIhdrLength || body[8] != kDepth || samplesOf(body[9]) == 0 ||
                body[10] != 0 || body[11] != 0 || body[12] != 0 ||
                !images::sizeRejection(header.width, header.height).empty()) {
                return failed;
            }
        } else if (type == chunkType("PLTE")) {
            if (length % 3 != 0 || length / 3 > kMaxPaletteEntries) {
                return failed;
            }
            paletteEntries = length / 3;
            for (std::size_t i = 0; i < paletteEntries; ++i) {
                std::memcpy(&palette[4 * i], body + 3 * i, 3);
                palette[4 * i + 3] = 255;
            }
        } else if (type == chunkType("tRNS")) {
            if (header.colourType == kPalette) {
                if (paletteEntries == 0 || length > paletteEntries) {
                    return failed;
                }
                for (std::size_t i = 0; i < length; ++i) {
                    palette[4 * i + 3] = body[i];
                }
                transparent = true;
            } else {
                // A transparent colour: SOIL makes an image with alpha but
                // says it has none, so its rows are read at the wrong pitch;
                // such images stay SOIL's.
                return failed;
            }
        } else if ((body[-4] & 0x20) == 0) {
            // An unknown chunk the decoder must understand (upper-case first letter).
            return failed;
        }
        at += kChunkOverhead + length;
    }
    if (header.colourType == kPalette && paletteEntries == 0) {
        return failed;
    }
    const unsigned samples = samplesOf(header.colourType);
    const unsigned channels = header.colourType == kPalette ? (transparent ? 4 : 3) : samples;
    const std::size_t width = header.width;
    const std::size_t rowSize = width * samples;
    std::vector<unsigned char> out(width * header.height * channels);
    // Two rows, each after its filter byte: the one read, and the one above
    // it (zeros above the first).
    std::vector<unsigned char> rows(2 * (rowSize + 1));
    unsigned char* prior = rows.data() + 1;
    unsigned char* row = rows.data() + rowSize + 2;
    RowSource source(data, size, at);
    for (std::size_t y = 0; y < header.height; ++y) {
        if (!source.read(row - 1, rowSize + 1) ||
            !unfilter(row[-1], row, prior, rowSize, samples)) {
            return failed;
        }
        unsigned char* to = out.data() + y * width * channels;
        if (header.colourType == kPalette) {
            for (std::size_t x = 0; x < width; ++x) {
                if (row[x] >= paletteEntries) {
                    return failed;
                }
                std::memcpy(to + x * channels, &palette[4 * row[x]], channels);
            }
        } else {
            std::memcpy(to, row, rowSize);
        }
        std::swap(prior, row);
    }
    if (!source.endsHere() || !endsAsSoilReadsIt(data, size, source.nextChunk())) {
        return failed;
    }
    FallbackImage image;
    image.attempted = true;
    image.width = static_cast<int>(header.width);
    image.height = static_cast<int>(header.height);
    image.channels = static_cast<int>(channels);
    image.pixels = PixelBytes(std::move(out));
    return image;
}
