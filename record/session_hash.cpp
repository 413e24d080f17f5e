/*
 * Computes chained 64-bit hashes over bytes, floats and whole files. Each call takes the hash so
 * far and returns the next, so data fed in pieces gives the same result as one pass; the file
 * reader relies on this to work in chunks.
 */
#include "record/session_hash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {
constexpr std::uint64_t kPrime = 0x100000001b3ull;
constexpr std::size_t kChunk = 1 << 16;
} // namespace

std::uint64_t hashBytes(const void* data, std::size_t size, std::uint64_t hash) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        hash = (hash ^ bytes[i]) * kPrime;
    }
    return hash;
}

std::uint64_t hashFloats(const float* values, std::size_t count, std::uint64_t hash) {
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &values[i], sizeof bits);
        // Float bits go in as four bytes in the machine's own byte order, so the order of the
        // values matters too.
        hash = hashBytes(&bits, sizeof bits, hash);
    }
    return hash;
}

std::string hexHash(std::uint64_t hash) {
    // Sixteen digits and the terminating zero; 255 becomes 00000000000000ff.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

bool hashFile(const std::string& path, std::uint64_t& hash, std::string& error) {
    // A FIFO or a device named in a recording must not hang or flood the
    // hash: only a regular file is opened, without blocking, and read no
    // further than the size it had when opened.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        error = "not a regular file";
        return false;
    }
    if (static_cast<std::uint64_t>(info.st_size) > kMaximumHashedFileBytes) {
        close(fd);
        error = "larger than any image Veldrune loads";
        return false;
    }
    std::vector<unsigned char> buffer(kChunk);
    // From here a failure leaves a partial hash in the caller's variable, while the earlier
    // refusals leave it untouched.
    hash = kHashStart;
    std::uint64_t left = static_cast<std::uint64_t>(info.st_size);
    while (left > 0) {
        const ssize_t got = read(fd, buffer.data(), std::min<std::uint64_t>(left, kChunk));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // Bytes are still owed here, so a read of 0 means the file was cut short; accepting it
        // would loop forever.
        if (got <= 0) {
            close(fd);
            error = got < 0 ? std::strerror(errno) : "the file shrank while it was read";
            return false;
        }
        hash = hashBytes(buffer.data(), static_cast<std::size_t>(got), hash);
        left -= static_cast<std::uint64_t>(got);
    }
    close(fd);
    return true;
}
