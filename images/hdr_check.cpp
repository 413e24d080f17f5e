// Radiance HDR. SOIL turns any Radiance file it fails to read into a null image
// that it then converts anyway, so a Radiance file is let through only when
// SOIL will read it to the end: header, resolution line and every scanline.

#include "images/format_checks.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace images {

namespace {

constexpr char kHdrSignature[] = "#?RADIANCE\n";
// SOIL's header line buffer; longer lines are cut to this many characters.
constexpr std::size_t kHdrLineChars = 1023;
// Widths where SOIL reads flat RGBE pixels instead of run-length scanlines.
constexpr long kHdrMinRleWidth = 8;
constexpr long kHdrMaxRleWidth = 32768;
constexpr std::uint64_t kRgbeBytes = 4;

// One header line without its newline, as the C string SOIL makes of it: cut
// at a NUL byte, so a line starting with NUL ends the header. False at the
// end of the file.
bool readHdrLine(ByteReader& in, std::string& line) {
    line.clear();
    for (;;) {
        const int value = in.byte();
        if (value < 0) {
            return false;
        }
        if (value == '\n') {
            line.resize(std::strlen(line.c_str()));
            return true;
        }
        if (line.size() < kHdrLineChars) {
            line.push_back(static_cast<char>(value));
        }
    }
}

// "-Y <height> +X <width>" read the way SOIL reads it, with strtol.
bool parseHdrResolution(const std::string& line, long& height, long& width) {
    const char* text = line.c_str();
    if (std::strncmp(text, "-Y ", 3) != 0) {
        return false;
    }
    char* end = nullptr;
    height = std::strtol(text + 3, &end, 10);
    while (*end == ' ') {
        ++end;
    }
    if (std::strncmp(end, "+X ", 3) != 0) {
        return false;
    }
    width = std::strtol(end + 3, nullptr, 10);
    return true;
}

std::string checkHdrScanline(ByteReader& in, std::int64_t width, std::int64_t height) {
    const auto w = static_cast<std::uint64_t>(width);
    constexpr int kRunFlag = 128;
    for (int component = 0; component < 4; ++component) {
        std::uint64_t filled = 0;
        while (filled < w) {
            const int count = in.byte();
            if (count < 0) {
                return truncatedText(in, "HDR", width, height);
            }
            // A zero count never advances: SOIL would loop forever.
            if (count == 0) {
                return "corrupt HDR run-length data";
            }
            const bool isRun = count > kRunFlag;
            const std::uint64_t length =
                static_cast<std::uint64_t>(isRun ? count - kRunFlag : count);
            if (filled + length > w) {
                return "corrupt HDR run-length data";
            }
            const std::uint64_t dataBytes = isRun ? 1 : length;
            if (in.remaining() < dataBytes) {
                return truncatedText(in, "HDR", width, height);
            }
            in.skip(dataBytes);
            filled += length;
        }
    }
    return "";
}

} // namespace

bool isHdr(ByteReader& in) {
    return startsWith(in, kHdrSignature);
}

bool readHdrHeader(ByteReader& in, long& width, long& height) {
    in.seek(sizeof kHdrSignature - 1);
    std::string line;
    bool rgbe = false;
    for (;;) {
        if (!readHdrLine(in, line)) {
            return false;
        }
        if (line.empty()) {
            break;
        }
        rgbe = rgbe || line == "FORMAT=32-bit_rle_rgbe";
    }
    return rgbe && readHdrLine(in, line) && parseHdrResolution(line, height, width);
}

bool isHdrRleWidth(long width) {
    return width >= kHdrMinRleWidth && width < kHdrMaxRleWidth;
}

std::string checkHdr(ByteReader& in) {
    long height = 0;
    long width = 0;
    if (!readHdrHeader(in, width, height)) {
        return "unsupported HDR header";
    }
    const std::string size = sizeRejection(width, height);
    if (!size.empty()) {
        return size;
    }
    const auto w = static_cast<std::uint64_t>(width);
    const auto h = static_cast<std::uint64_t>(height);
    const std::uint64_t flatBytes = w * h * kRgbeBytes;
    const std::uint64_t dataStart = in.tell();
    if (!isHdrRleWidth(width)) {
        return truncationRejection(in, "HDR", dataStart + flatBytes, width, height);
    }
    // The least a scanline takes: its 4-byte start, then per component one
    // run (a count and a byte) per 127 pixels. Flat pixels take more.
    constexpr std::uint64_t kMaxRunPixels = 127;
    const std::uint64_t leastScanline =
        kRgbeBytes + 4 * 2 * ((w + kMaxRunPixels - 1) / kMaxRunPixels);
    const std::string truncated =
        truncationRejection(in, "HDR", dataStart + h * leastScanline, width, height);
    if (!truncated.empty()) {
        return truncated;
    }
    for (std::uint64_t row = 0; row < h; ++row) {
        std::array<unsigned char, 4> start{};
        if (!in.bytes(start.data(), start.size())) {
            return truncatedText(in, "HDR", width, height);
        }
        if (start[0] != 2 || start[1] != 2 || (start[2] & 0x80) != 0) {
            // Not a run-length scanline: SOIL reads the whole image again as
            // flat pixels from here, this one first, from the top row down.
            return truncationRejection(in, "HDR", in.tell() - kRgbeBytes + flatBytes, width,
                                       height);
        }
        if ((std::uint64_t{start[2]} << 8 | start[3]) != w) {
            return "corrupt HDR scanline length";
        }
        const std::string scanline = checkHdrScanline(in, width, height);
        if (!scanline.empty()) {
            return scanline;
        }
    }
    return "";
}

} // namespace images
