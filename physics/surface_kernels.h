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
// corner2[t], into faceRows[rowOf[t]].
//
// normalizeRows: rows[i] = normalized(rows[i]): r = 1 / sqrt((x * x + y * y) +
// z * z), then (x * r, y * r, z * r); (0, 0, 0) for a zero length.
//
// windForces: forceRows[i] = n * s with n = faceRows[i] and s = (n.x * w[0] +
// n.y * w[1]) + n.z * w[2], the wind w's component along the face normal.
// Works on the rows as they lie, a group of rows a vector; the fourth float of
// each row is left undefined.
//
// addRunPushes: run i is the particles runFirst[i] .. + runLength[i] - 1,
// each with runSlots[i] pushes whose rows, for the run's first particle, are
// runRows[runRowStart[i] + j] and one further on for each next particle. For
// each particle p and slot j in order: accelerationRows[p] += forceRows[that
// row] * inverseRows[p], a row of 1 / mass four times. Rows are added whole.

#define VELDRUNE_SURFACE_KERNELS_OF(set)                                                           \
    namespace surface_##set {                                                                      \
        std::size_t faceNormals(const float* positionRows, const std::uint32_t* corner0,           \
                                const std::uint32_t* corner1, const std::uint32_t* corner2,        \
                                std::size_t count, const std::uint32_t* rowOf, float* faceRows);   \
        std::size_t normalizeRows(float* rows, std::size_t count);                                 \
        std::size_t windForces(const float* faceRows, std::size_t count, const float* wind,        \
                               float* forceRows);                                                  \
        void addRunPushes(float* accelerationRows, const float* inverseRows,                       \
                          const float* forceRows, const std::uint32_t* runFirst,                   \
                          const std::uint32_t* runLength, const std::uint32_t* runSlots,           \
                          const std::uint32_t* runRowStart, const std::uint32_t* runRows,          \
                          std::size_t runs);                                                       \
    }
VELDRUNE_SURFACE_KERNELS_OF(sse2)
VELDRUNE_SURFACE_KERNELS_OF(avx2)
VELDRUNE_SURFACE_KERNELS_OF(avx512)
#undef VELDRUNE_SURFACE_KERNELS_OF
