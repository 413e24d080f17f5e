#include "record/session_hash.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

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
        hash = hashBytes(&bits, sizeof bits, hash);
    }
    return hash;
}

bool hashFile(const std::string& path, std::uint64_t& hash, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        error = std::strerror(errno);
        return false;
    }
    static unsigned char buffer[kChunk];
    hash = kHashStart;
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        hash = hashBytes(buffer, got, hash);
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        error = "read error";
        return false;
    }
    return true;
}
