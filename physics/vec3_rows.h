#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

#include "physics/vec3.h"

// The layout of every vector buffer the fast paths work on (step positions,
// face and vertex normals, wind forces): one 3-vector per row of four floats,
// x, y, z and an unused fourth, so that one row is one 16-byte load or store.
inline constexpr int kRowFloats = 4;
inline constexpr std::size_t kRowBytes = kRowFloats * sizeof(float);
// Largest particle count whose rows, and a spare row after them, have byte
// offsets that fit 32 bits.
inline constexpr std::size_t kMaxRowOffsetParticles =
    std::numeric_limits<std::uint32_t>::max() / kRowBytes - 1;

inline Vec3 rowAt(const float* rows, std::size_t i) {
    const float* r = rows + kRowFloats * i;
    return Vec3(r[0], r[1], r[2]);
}

// Writes x, y and z; the fourth float is left as it is.
inline void setRow(float* rows, std::size_t i, const Vec3& v) {
    float* r = rows + kRowFloats * i;
    r[0] = v.x;
    r[1] = v.y;
    r[2] = v.z;
}
