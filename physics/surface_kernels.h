#pragma once

#include <cstddef>
#include <cstdint>

// Vector kernels of SurfaceNormals: one source (surface_vector.cpp) compiled
// once per instruction set, SSE2 taking groups of 4, AVX2 of 8 and AVX-512 of
// 16. Those returning a count handle whole groups of their width and return
// how many items they did; the caller finishes the rest one by one. Call only
// kernels the processor supports. Plain declarations only, for the reason
// relaxation_kernels.h gives. An "axes" pointer is three arrays of `stride`
// floats each, x, then y, then z.
//
// faceNormals: the unit normal of slot s, normalized(cross(p1 - p0, p2 - p0))
// with p0, p1, p2 the position rows (vec3_rows.h) named by corner0[s],
// corner1[s], corner2[s], into faceAxes.
//
// normalizeRows: rows[i] = normalized(rows[i]): r = 1 / sqrt((x * x + y * y) +
// z * z), then (x * r, y * r, z * r); (0, 0, 0) for a zero length.
//
// windForces: force = n * s with n the normal of the slot and s = (n.x * w[0] +
// n.y * w[1]) + n.z * w[2], the wind w's component along the face normal; then
// force * *scale when scale is not null; and with realLanes too, -0 in each
// slot of group g (slots g * width ..) whose bit in realLanes[g] is clear.
//
// addPushes: for each group g of particles p = g * width .. and each push k <
// kSurfacePushes in order, where bit p - g * width of laneBits[g *
// kSurfacePushes + k] is set:
// acceleration[p] += force[p + slotOffset[k]] * inverse[p], axis by axis; with
// inverses null, acceleration[p] += force[p + slotOffset[k]]. With laneBits
// null as well, every push is added to every lane (a -0 force adds nothing).
// Every group is done; the particle arrays hold groups * width floats.
//
// addUniform: acceleration[p] += force * inverse[p] for p < count, a multiple
// of the width.

// The pushes a particle of a grid gets from one wind, at most.
inline constexpr int kSurfacePushes = 6;

#define VELDRUNE_SURFACE_KERNELS_OF(set)                                                           \
    namespace surface_##set {                                                                      \
        std::size_t faceNormals(const float* positionRows, const std::uint32_t* corner0,           \
                                const std::uint32_t* corner1, const std::uint32_t* corner2,        \
                                std::size_t count, float* faceAxes, std::size_t stride);           \
        std::size_t normalizeRows(float* rows, std::size_t count);                                 \
        std::size_t windForces(const float* faceAxes, std::size_t count, std::size_t stride,       \
                               const float* wind, const float* scale,                              \
                               const std::uint32_t* realLanes, float* forceAxes);                  \
        void addPushes(float* accelerationAxes, const float* inverses, std::size_t particleStride, \
                       const float* forceAxes, std::size_t forceStride,                            \
                       const std::uint32_t* slotOffset, const std::uint32_t* laneBits,             \
                       std::size_t groups);                                                        \
        void addUniform(float* accelerationAxes, const float* inverses, std::size_t count,         \
                        const float* force);                                                       \
    }
VELDRUNE_SURFACE_KERNELS_OF(sse2)
VELDRUNE_SURFACE_KERNELS_OF(avx2)
VELDRUNE_SURFACE_KERNELS_OF(avx512)
#undef VELDRUNE_SURFACE_KERNELS_OF
