#include "record/png_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kChannels = 3;
constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// IHDR: 8 bits a channel, colour type 2 (RGB), deflate, adaptive filtering, no interlace.
constexpr std::uint8_t kBitDepth = 8;
constexpr std::uint8_t kColourRgb = 2;
// Each row starts with its filter byte; 0 is "none".
constexpr std::uint8_t kFilterNone = 0;

// Most significant byte first, as PNG stores its numbers: 1920 (0x780) gives 00 00 07 80.
void putBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

// Writes length, type, data and checksum. The length counts the data alone, while the checksum
// covers type and data; IEND, with no data, comes to 12 bytes.
bool writeChunk(std::FILE* file, const char* type, const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> head;
    putBigEndian(head, static_cast<std::uint32_t>(size));
    head.insert(head.end(), type, type + 4);
    uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(type), 4);
    // crc32 with no data returns its start value, 0, not `crc`: skip it.
    if (size > 0) {
        crc = crc32(crc, data, static_cast<uInt>(size));
    }
    std::vector<std::uint8_t> tail;
    putBigEndian(tail, static_cast<std::uint32_t>(crc));
    return std::fwrite(head.data(), 1, head.size(), file) == head.size() &&
           (size == 0 || std::fwrite(data, 1, size, file) == size) &&
           std::fwrite(tail.data(), 1, tail.size(), file) == tail.size();
}

} // namespace

bool writePng(const std::string& path, bool replace, int width, int height, const std::uint8_t* rgb,
              std::vector<std::uint8_t>& scratch, std::string& error) {
    const std::size_t rowBytes = static_cast<std::size_t>(width) * kChannels;
    const std::size_t rawSize = (rowBytes + 1) * static_cast<std::size_t>(height);
    const uLong bound = compressBound(static_cast<uLong>(rawSize));
    scratch.resize(rawSize + bound);
    std::uint8_t* raw = scratch.data();
    for (int row = 0; row < height; ++row) {
        std::uint8_t* line = raw + static_cast<std::size_t>(row) * (rowBytes + 1);
        line[0] = kFilterNone;
        std::memcpy(line + 1, rgb + static_cast<std::size_t>(height - 1 - row) * rowBytes,
                    rowBytes);
    }
    uLongf packedSize = bound;
    if (compress2(raw + rawSize, &packedSize, raw, static_cast<uLong>(rawSize), Z_BEST_SPEED) !=
        Z_OK) {
        error = path + ": compression failed";
        return false;
    }
    std::vector<std::uint8_t> header;
    putBigEndian(header, static_cast<std::uint32_t>(width));
    putBigEndian(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {kBitDepth, kColourRgb, 0, 0, 0});

    // Always a new file, never through a link planted at its name: an old
    // file is taken away first when replacing is asked for (a link goes, not
    // what it points to).
    if (replace && unlink(path.c_str()) != 0 && errno != ENOENT) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    std::FILE* file = fd < 0 ? nullptr : fdopen(fd, "wb");
    if (file == nullptr) {
        error = path + ": " + std::strerror(errno);
        if (fd >= 0) {
            close(fd);
        }
        return false;
    }
    bool ok = std::fwrite(kSignature, 1, sizeof kSignature, file) == sizeof kSignature &&
              writeChunk(file, "IHDR", header.data(), header.size()) &&
              writeChunk(file, "IDAT", raw + rawSize, packedSize) &&
              writeChunk(file, "IEND", nullptr, 0);
    const int writeError = ok ? 0 : errno;
    ok = std::fclose(file) == 0 && ok;
    if (!ok) {
        // What was cut short goes: no file is taken for a whole frame.
        unlink(path.c_str());
        error = path + ": " + std::strerror(writeError != 0 ? writeError : errno);
    }
    return ok;
}
