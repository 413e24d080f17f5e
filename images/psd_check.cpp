// PSD. The three sections before the pixels are skipped by their declared
// lengths, which must stay inside the file. Run-length data is walked: SOIL
// trusts each run and writes a final overlong one past its buffer.

#include "images/format_checks.h"

#include <cstdint>
#include <string>

namespace images {

namespace {

std::string checkPsdRuns(ByteReader& in, std::uint32_t width, std::uint32_t height,
                         std::uint32_t channels) {
    const std::uint64_t pixelCount = std::uint64_t{width} * height;
    constexpr int kNoOp = 128;
    for (std::uint32_t channel = 0; channel < channels; ++channel) {
        std::uint64_t count = 0;
        while (count < pixelCount) {
            const int header = in.byte();
            if (header < 0) {
                // SOIL would go on reading zeros past the end, filling the
                // rest of the image from nothing.
                return truncatedText(in, "PSD", width, height);
            }
            if (header == kNoOp) {
                continue;
            }
            // Below 128: a literal of header + 1 bytes; above: one byte repeated 257 - header
            // times.
            const std::uint64_t run = header < kNoOp ? static_cast<std::uint64_t>(header) + 1
                                                     : 257 - static_cast<std::uint64_t>(header);
            if (count + run > pixelCount) {
                return "corrupt PSD run-length data";
            }
            in.skip(header < kNoOp ? run : 1);
            count += run;
        }
    }
    return "";
}

} // namespace

bool isPsd(ByteReader& in) {
    return startsWith(in, "8BPS");
}

std::string checkPsd(ByteReader& in) {
    constexpr std::uint64_t kChannelsOffset = 12;
    constexpr std::uint32_t kRle = 1;
    in.seek(kChannelsOffset);
    std::uint32_t channels = 0;
    std::uint32_t height = 0;
    std::uint32_t width = 0;
    if (!in.uintBE(2, channels) || !in.uintBE(4, height) || !in.uintBE(4, width)) {
        return "truncated PSD header";
    }
    // SOIL always decodes four channels but reports the file's count as the
    // image's: more than four makes its callers read past the pixels, none
    // leaves them without a pixel format.
    constexpr std::uint32_t kMaxChannels = 4;
    if (channels == 0 || channels > kMaxChannels) {
        return "unsupported PSD channel count: " + std::to_string(channels);
    }
    const std::string size = sizeRejection(width, height);
    if (!size.empty()) {
        return size;
    }
    // Bits a sample and colour mode, checked by SOIL itself.
    std::uint32_t depth = 0;
    in.uintBE(2, depth);
    in.skip(2);
    // Colour mode data, image resources, layer and mask information.
    for (int section = 0; section < 3; ++section) {
        std::uint32_t length = 0;
        if (!in.uintBE(4, length) || length > in.remaining()) {
            return "truncated PSD";
        }
        in.skip(length);
    }
    std::uint32_t compression = 0;
    if (!in.uintBE(2, compression) || compression > kRle) {
        return "";
    }
    // SOIL reads 8-bit samples only and refuses other depths itself.
    constexpr std::uint32_t kSampleBits = 8;
    if (depth != kSampleBits) {
        return "";
    }
    // Raw data holds one byte a sample.
    // Run-length data starts with the byte count of every row of every
    // channel, 16 bits each; SOIL then decodes each channel as one stream,
    // of which every 128 pixels take at least one repeat run of 2 bytes.
    constexpr std::uint64_t kMaxRunPixels = 128;
    const std::uint64_t pixels = std::uint64_t{width} * height;
    const std::uint64_t rowCounts = std::uint64_t{height} * channels * 2;
    const std::uint64_t dataBytes =
        compression == kRle
            ? rowCounts + (pixels + kMaxRunPixels - 1) / kMaxRunPixels * 2 * channels
            : pixels * channels;
    const std::string truncated =
        truncationRejection(in, "PSD", in.tell() + dataBytes, width, height);
    if (!truncated.empty() || compression != kRle) {
        return truncated;
    }
    in.skip(rowCounts);
    return checkPsdRuns(in, width, height, channels);
}

} // namespace images
