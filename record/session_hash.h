#pragma once
// 64-bit FNV-1a: a cheap, stable fingerprint. It tells a changed texture
// file or a different cloth apart from the recorded one; it is no defence
// against someone forging a file on purpose.

#include <cstddef>
#include <cstdint>
#include <string>

constexpr std::uint64_t kHashStart = 0xcbf29ce484222325ull;

std::uint64_t hashBytes(const void* data, std::size_t size, std::uint64_t hash = kHashStart);
// The bits of each float, so that -0 and 0, or two NaNs, differ as they do in memory.
std::uint64_t hashFloats(const float* values, std::size_t count, std::uint64_t hash);

// A hash as it is written: 16 hexadecimal digits.
std::string hexHash(std::uint64_t hash);

// No image file Veldrune loads is larger (the largest image it takes is
// 2^26 pixels, 256 MB raw).
constexpr std::uint64_t kMaximumHashedFileBytes = std::uint64_t{1} << 30;

// Hash of a regular file's content; false (with the reason) when it cannot
// be read or is no regular file.
bool hashFile(const std::string& path, std::uint64_t& hash, std::string& error);
