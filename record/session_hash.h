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

// Hash of a file's content; false (with the reason) when it cannot be read.
bool hashFile(const std::string& path, std::uint64_t& hash, std::string& error);
