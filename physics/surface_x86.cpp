// The vector face and vertex normal kernels, one per instruction set, each
// compiled for its own through a target attribute.

#include "physics/surface_kernels.h"

#if defined(__x86_64__)

#include "physics/simd_lanes.h"

namespace {

using namespace simdlanes;

// Row indices 0..15, for kernels whose rows are consecutive.
constexpr std::uint32_t kConsecutive[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

} // namespace

// One body over the lane-width wrapper (simd_lanes.h); a target attribute
// cannot depend on a template argument, so the body is a macro: SUFFIX names
// the kernels, L is the lane type, TARGET its instruction set.
#define VELDRUNE_SURFACE_KERNELS(SUFFIX, L, TARGET)                                                \
    namespace {                                                                                    \
    /* normalized(x, y, z) in place, lane by lane. */                                              \
    TARGET inline void normalize##SUFFIX(L::V& x, L::V& y, L::V& z) {                              \
        using V = L::V;                                                                            \
        const V length = L::sqrt(L::add(L::add(L::mul(x, x), L::mul(y, y)), L::mul(z, z)));        \
        const V r = L::div(L::set1(1.0f), length);                                                 \
        /* (0, 0, 0) where the length is exactly zero. */                                          \
        const L::Mask nonZero = L::nonZero(length);                                                \
        x = L::keep(nonZero, L::mul(x, r));                                                        \
        y = L::keep(nonZero, L::mul(y, r));                                                        \
        z = L::keep(nonZero, L::mul(z, r));                                                        \
    }                                                                                              \
    /* normalized(cross(p1 - p0, p2 - p0)), with p[corner][axis]. */                               \
    TARGET inline void faceNormal##SUFFIX(const L::V (&p)[3][3], L::V& nx, L::V& ny, L::V& nz) {   \
        using V = L::V;                                                                            \
        const V ax = L::sub(p[1][0], p[0][0]);                                                     \
        const V ay = L::sub(p[1][1], p[0][1]);                                                     \
        const V az = L::sub(p[1][2], p[0][2]);                                                     \
        const V bx = L::sub(p[2][0], p[0][0]);                                                     \
        const V by = L::sub(p[2][1], p[0][1]);                                                     \
        const V bz = L::sub(p[2][2], p[0][2]);                                                     \
        nx = L::sub(L::mul(ay, bz), L::mul(az, by));                                               \
        ny = L::sub(L::mul(az, bx), L::mul(ax, bz));                                               \
        nz = L::sub(L::mul(ax, by), L::mul(ay, bx));                                               \
        normalize##SUFFIX(nx, ny, nz);                                                             \
    }                                                                                              \
    }                                                                                              \
    TARGET std::size_t faceNormals##SUFFIX(                                                        \
        const float* positionRows, const std::uint32_t* corner0, const std::uint32_t* corner1,     \
        const std::uint32_t* corner2, std::size_t count, float* faceRows) {                        \
        using V = L::V;                                                                            \
        std::size_t t = 0;                                                                         \
        for (; t + L::kWidth <= count; t += L::kWidth) {                                           \
            V p[3][3];                                                                             \
            const std::uint32_t* corners[3] = {corner0 + t, corner1 + t, corner2 + t};             \
            for (int c = 0; c < 3; ++c) {                                                          \
                L::loadXyz(positionRows, corners[c], p[c][0], p[c][1], p[c][2]);                   \
            }                                                                                      \
            V nx, ny, nz;                                                                          \
            faceNormal##SUFFIX(p, nx, ny, nz);                                                     \
            L::storeXyz(faceRows + kRowFloats * t, kConsecutive, nx, ny, nz);                      \
        }                                                                                          \
        return t;                                                                                  \
    }                                                                                              \
    TARGET std::size_t normalizeRows##SUFFIX(float* rows, std::size_t count) {                     \
        using V = L::V;                                                                            \
        std::size_t i = 0;                                                                         \
        for (; i + L::kWidth <= count; i += L::kWidth) {                                           \
            float* group = rows + kRowFloats * i;                                                  \
            V x, y, z;                                                                             \
            L::loadXyz(group, kConsecutive, x, y, z);                                              \
            normalize##SUFFIX(x, y, z);                                                            \
            L::storeXyz(group, kConsecutive, x, y, z);                                             \
        }                                                                                          \
        return i;                                                                                  \
    }

// Each expansion yields two file-local helpers and two external kernels. TARGET is empty here
// because SSE2 belongs to the x86-64 baseline. The loops stop when a full group no longer fits:
// for count 10 and width 4 they run at 0 and 4 and return 8. A row (3, 0, 4) has length 5 and r =
// 0.2, giving (0.6, 0, 0.8). For a zero row, r is infinite and 0 times infinity is NaN, so the
// mask is what makes the result (0, 0, 0).
VELDRUNE_SURFACE_KERNELS(Sse2, Lanes4, )
VELDRUNE_SURFACE_KERNELS(Avx2, Lanes8, __attribute__((target("avx2"))))
// The AVX-512 members inlined here raise the same false positive as in simd_lanes.h.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
VELDRUNE_SURFACE_KERNELS(Avx512, Lanes16, __attribute__((target("avx512f"))))
#pragma GCC diagnostic pop

#undef VELDRUNE_SURFACE_KERNELS

#else

// Other processors finish everything one by one; these are never selected there.
std::size_t faceNormalsSse2(const float*, const std::uint32_t*, const std::uint32_t*,
                            const std::uint32_t*, std::size_t, float*) {
    // The result counts finished triangles from the front, so 0 tells a caller to begin its own
    // loop at triangle 0; with 10 triangles it does 0 to 9.
    return 0;
}
// Takes the same parameter types in the same order as the macro's version, so a call is written
// alike on either branch. The parameters are unnamed because none is read.
std::size_t faceNormalsAvx2(const float*, const std::uint32_t*, const std::uint32_t*,
                            const std::uint32_t*, std::size_t, float*) {
    // Must not be count: that would claim normals for face rows that were never written, and the
    // caller would keep whatever they held before.
    return 0;
}
// A result of 0 is ordinary on x86-64 too, where this kernel takes groups of 16 and a mesh of 15
// triangles fills none. Callers therefore need the one-by-one loop in either build.
std::size_t faceNormalsAvx512(const float*, const std::uint32_t*, const std::uint32_t*,
                              const std::uint32_t*, std::size_t, float*) {
    // No pointer is dereferenced, so positions, corner indices and face rows stay untouched.
    return 0;
}
// The macro's version overwrites its input rows; this one leaves them at their original length, so
// the caller still has to normalize each of them.
std::size_t normalizeRowsSse2(float*, std::size_t) {
    // Counts rows, not floats: a row is four floats, and the caller multiplies by that itself when
    // it resumes.
    return 0;
}
// As with the face kernels, the width in the name has no effect here: the caller's loop covers the
// same rows whichever of the three is called.
std::size_t normalizeRowsAvx2(float*, std::size_t) {
    // Returning count here would pass off unnormalized rows as unit vectors, with nothing later in
    // the caller's loop to correct them.
    return 0;
}
// The x86-64 version leaves up to 15 trailing rows to the caller; this one leaves them all, which
// is the same contract with an empty first part.
std::size_t normalizeRowsAvx512(float*, std::size_t) {
    // Holds for an empty array as well: 0 of 0 rows are done and the caller's loop does not run.
    return 0;
}

#endif
