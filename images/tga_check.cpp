// TGA, which has no signature: SOIL tries it last, on any data whose header
// fields are plausible, as tested here.

#include "images/format_checks.h"

#include <cstdint>
#include <string>

namespace images {

namespace {

struct TgaHeader {
    std::uint32_t idLength, colourMapType, imageType;
    std::uint32_t paletteStart, paletteLength, paletteBits;
    std::uint32_t width, height, pixelBits;
};

constexpr std::uint64_t kTgaHeaderBytes = 18;
constexpr std::uint32_t kTgaRleFlag = 8;

bool readTgaHeader(ByteReader& in, TgaHeader& h) {
    std::uint32_t origin = 0;
    in.seek(0);
    return in.uintLE(1, h.idLength) && in.uintLE(1, h.colourMapType) && in.uintLE(1, h.imageType) &&
           in.uintLE(2, h.paletteStart) && in.uintLE(2, h.paletteLength) &&
           in.uintLE(1, h.paletteBits) && in.uintLE(4, origin) && in.uintLE(2, h.width) &&
           in.uintLE(2, h.height) && in.uintLE(1, h.pixelBits);
}

bool isTgaPixelBits(std::uint32_t bits) {
    return bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

bool looksLikeTga(const TgaHeader& h) {
    const std::uint32_t type = h.imageType & ~kTgaRleFlag;
    return h.colourMapType <= 1 && type >= 1 && type <= 3 && h.imageType <= 11 && h.width >= 1 &&
           h.height >= 1 && isTgaPixelBits(h.pixelBits);
}

// The header, the image id, the colour map and the pixels: pixelBits / 8
// bytes each, or in run-length data at least one packet (a header byte and
// one pixel repeated) per 128 pixels.
std::string checkTgaLength(const ByteReader& in, const TgaHeader& h) {
    constexpr std::uint64_t kMaxPacketPixels = 128;
    const std::uint64_t paletteBytes =
        h.colourMapType != 0 ? std::uint64_t{h.paletteLength} * h.paletteBits / 8 : 0;
    const std::uint64_t pixelBytes = h.pixelBits / 8;
    const std::uint64_t pixels = std::uint64_t{h.width} * h.height;
    const std::uint64_t dataBytes =
        (h.imageType & kTgaRleFlag) != 0
            ? (pixels + kMaxPacketPixels - 1) / kMaxPacketPixels * (1 + pixelBytes)
            : pixels * pixelBytes;
    return truncationRejection(in, "TGA", kTgaHeaderBytes + h.idLength + paletteBytes + dataBytes,
                               h.width, h.height);
}

} // namespace

bool isTga(ByteReader& in) {
    TgaHeader h{};
    return readTgaHeader(in, h) && looksLikeTga(h);
}

std::string checkTga(ByteReader& in) {
    TgaHeader h{};
    readTgaHeader(in, h);
    const std::string size = sizeRejection(h.width, h.height);
    if (!size.empty()) {
        return size;
    }
    // SOIL reads every pixel as a palette index whenever a colour map is
    // present, whatever the image type says.
    if (h.colourMapType != 0) {
        // SOIL copies each palette entry into a 4-byte pixel, takes an index
        // into an empty palette as index 0, and reports entry bits / 8
        // channels. It reads a 15-bit entry as 2 bytes from a palette it
        // holds at 15 bits an entry: past its end.
        if (h.paletteLength == 0 || !isTgaPixelBits(h.paletteBits)) {
            return "unsupported TGA palette";
        }
        const std::uint64_t paletteBytes = std::uint64_t{h.paletteLength} * h.paletteBits / 8;
        in.seek(kTgaHeaderBytes + h.idLength + h.paletteStart);
        if (in.remaining() < paletteBytes) {
            return "truncated TGA palette";
        }
    }
    return checkTgaLength(in, h);
}

} // namespace images
