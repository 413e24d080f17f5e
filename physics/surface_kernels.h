#pragma once

#include <cstddef>
#include <cstdint>

// Vector kernels of SurfaceNormals, on rows of four floats (x, y, z, unused):
// one source (surface_vector.cpp) compiled once per instruction set, SSE2
// taking groups of 4, AVX2 of 8 and AVX-512 of 16. Each handles whole groups
// of its width and returns how many items it did; the caller finishes the rest
// one by one. Call only kernels the processor supports. Plain declarations
// only, for the reason relaxation_kernels.h gives.
//
// faceNormals: the unit normal of triangle t, normalized(cross(p1 - p0,
// p2 - p0)) with p0, p1, p2 the position rows named by corner0[t], corner1[t],
// corner2[t], into faceRows[t].
//
// normalizeRows: rows[i] = normalized(rows[i]): r = 1 / sqrt((x * x + y * y) +
// z * z), then (x * r, y * r, z * r); (0, 0, 0) for a zero length.
//
// windForces: forceRows[t] = n * s with n = faceRows[t] and s = (n.x * w[0] +
// n.y * w[1]) + n.z * w[2], the wind w's component along the face normal.
// Works on the rows as they lie, a group of rows a vector; the fourth float of
// each row is left undefined.

#define VELDRUNE_SURFACE_KERNELS_OF(set)                                                           \
    namespace surface_##set {                                                                      \
        std::size_t faceNormals(const float* positionRows, const std::uint32_t* corner0,           \
                                const std::uint32_t* corner1, const std::uint32_t* corner2,        \
                                std::size_t count, float* faceRows);                               \
        std::size_t normalizeRows(float* rows, std::size_t count);                                 \
        std::size_t windForces(const float* faceRows, std::size_t count, const float* wind,        \
                               float* forceRows);                                                  \
    }
VELDRUNE_SURFACE_KERNELS_OF(sse2)
VELDRUNE_SURFACE_KERNELS_OF(avx2)
VELDRUNE_SURFACE_KERNELS_OF(avx512)
#undef VELDRUNE_SURFACE_KERNELS_OF
