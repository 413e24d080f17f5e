/*
 * Turns an image's declared size and content into a rejection reason, or an empty string when
 * nothing stands against it. The three entry points for memory, a stream and a path each wrap
 * their input in a ByteReader and pass it to checkImage, which hands it to the first format that
 * recognises it. The size and truncation helpers give those format checks one set of limits and
 * one wording, and decodedSizeRejection applies the same limits to a decoder's output.
 */
#include "images/image_check.h"

#include "images/format_checks.h"

#include <sys/stat.h>

#include <array>
#include <fstream>

namespace images {

namespace {

std::string sizeText(std::int64_t width, std::int64_t height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

struct FormatCheck {
    bool (*matches)(ByteReader& in);
    std::string (*check)(ByteReader& in);
};

// In the order SOIL tries its loaders. The signatures exclude one another and
// all exclude TGA, whose second header byte is 0 or 1; TGA, which has none,
// comes last.
constexpr std::array<FormatCheck, 7> kFormatChecks = {{
    {isJpeg, checkJpeg},
    {isPng, checkPng},
    {isBmp, checkBmp},
    {isPsd, checkPsd},
    {isDds, checkDds},
    {isHdr, checkHdr},
    {isTga, checkTga},
}};

std::string checkImage(ByteReader& in) {
    // The first match decides alone, and content no format claims yields no reason. The reader is
    // not rewound between the two calls: checkJpeg, for one, goes on from just after the marker
    // isJpeg stopped at.
    for (const FormatCheck& format : kFormatChecks) {
        if (format.matches(in)) {
            return format.check(in);
        }
    }
    return "";
}

} // namespace

std::string sizeRejection(std::int64_t width, std::int64_t height) {
    if (width <= 0 || height <= 0) {
        return "bad image size: " + sizeText(width, height);
    }
    const auto w = static_cast<std::uint64_t>(width);
    const auto h = static_cast<std::uint64_t>(height);
    // The sides are compared first, so the product is formed only from values up to 16384 and
    // cannot overflow. 16384 x 4096 is exactly the pixel limit and passes; 16384 x 4097 does not.
    if (w > kMaxImageSide || h > kMaxImageSide || w * h > kMaxImagePixels) {
        return "image too large: " + sizeText(width, height);
    }
    return "";
}

std::string truncationRejection(const ByteReader& in, const char* format, std::uint64_t leastBytes,
                                std::int64_t width, std::int64_t height) {
    return in.size() >= leastBytes ? "" : truncatedText(in, format, width, height);
}

std::string truncatedText(const ByteReader& in, const char* format, std::int64_t width,
                          std::int64_t height) {
    return "truncated " + std::string(format) + " data: " + std::to_string(in.size()) +
           " bytes for " + sizeText(width, height);
}

} // namespace images

std::string decodedSizeRejection(int width, int height, int channels) {
    constexpr int kMaxChannels = 4;
    if (channels < 1 || channels > kMaxChannels) {
        return "bad channel count: " + std::to_string(channels);
    }
    return images::sizeRejection(width, height);
}

std::string imageDataRejection(const unsigned char* data, std::size_t size) {
    if (data == nullptr || size == 0) {
        return "";
    }
    images::ByteReader in(data, size);
    return images::checkImage(in);
}

std::string imageStreamRejection(std::istream& stream, std::uint64_t size) {
    if (size == 0) {
        return "";
    }
    images::ByteReader in(&stream, size);
    return images::checkImage(in);
}

std::string imageFileRejection(const std::string& path) {
    struct stat status {};
    // The type is looked up by path before anything is opened, because opening a FIFO for reading
    // would wait for a writer.
    if (::stat(path.c_str(), &status) != 0 || S_ISDIR(status.st_mode)) {
        return "";
    }
    if (!S_ISREG(status.st_mode)) {
        return "not a regular file";
    }
    std::ifstream file(path, std::ios::binary);
    if (!file || status.st_size <= 0) {
        return "";
    }
    images::ByteReader in(&file, static_cast<std::uint64_t>(status.st_size));
    return images::checkImage(in);
}
