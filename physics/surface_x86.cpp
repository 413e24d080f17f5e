// The vector face and vertex normal kernels, one per instruction set, each
// compiled for its own through a target attribute.

#include "physics/surface_kernels.h"

#if defined(__x86_64__)

#include "physics/simd_rows.h"

namespace {

using namespace simdrows;

// Row indices 0..15, for kernels whose rows are consecutive.
constexpr std::uint32_t kConsecutive[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// The arithmetic is written once over the vector operations of each width.
struct Ops128 {
    using V = __m128;
    static V add(V a, V b) { return _mm_add_ps(a, b); }
    static V sub(V a, V b) { return _mm_sub_ps(a, b); }
    static V mul(V a, V b) { return _mm_mul_ps(a, b); }
    static V div(V a, V b) { return _mm_div_ps(a, b); }
    static V sqrt(V a) { return _mm_sqrt_ps(a); }
    static V one() { return _mm_set1_ps(1.0f); }
    // (0, 0, 0) where the length is exactly zero.
    static V zeroWhereZero(V length, V v) {
        return _mm_andnot_ps(_mm_cmpeq_ps(length, _mm_setzero_ps()), v);
    }
};

struct Ops256 {
    using V = __m256;
    __attribute__((target("avx2"))) static V add(V a, V b) { return _mm256_add_ps(a, b); }
    __attribute__((target("avx2"))) static V sub(V a, V b) { return _mm256_sub_ps(a, b); }
    __attribute__((target("avx2"))) static V mul(V a, V b) { return _mm256_mul_ps(a, b); }
    __attribute__((target("avx2"))) static V div(V a, V b) { return _mm256_div_ps(a, b); }
    __attribute__((target("avx2"))) static V sqrt(V a) { return _mm256_sqrt_ps(a); }
    __attribute__((target("avx2"))) static V one() { return _mm256_set1_ps(1.0f); }
    __attribute__((target("avx2"))) static V zeroWhereZero(V length, V v) {
        return _mm256_andnot_ps(_mm256_cmp_ps(length, _mm256_setzero_ps(), _CMP_EQ_OQ), v);
    }
};

// GCC 12's AVX-512 intrinsics pass an undefined source vector to their
// unmasked builtins, which -Wmaybe-uninitialized reports as a false positive.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
struct Ops512 {
    using V = __m512;
    __attribute__((target("avx512f"))) static V add(V a, V b) { return _mm512_add_ps(a, b); }
    __attribute__((target("avx512f"))) static V sub(V a, V b) { return _mm512_sub_ps(a, b); }
    __attribute__((target("avx512f"))) static V mul(V a, V b) { return _mm512_mul_ps(a, b); }
    __attribute__((target("avx512f"))) static V div(V a, V b) { return _mm512_div_ps(a, b); }
    __attribute__((target("avx512f"))) static V sqrt(V a) { return _mm512_sqrt_ps(a); }
    __attribute__((target("avx512f"))) static V one() { return _mm512_set1_ps(1.0f); }
    __attribute__((target("avx512f"))) static V zeroWhereZero(V length, V v) {
        return _mm512_maskz_mov_ps(_mm512_cmp_ps_mask(length, _mm512_setzero_ps(), _CMP_NEQ_UQ), v);
    }
};
#pragma GCC diagnostic pop

} // namespace

// One macro body per width: W lanes, its row helpers and its target.
#define VELDRUNE_SURFACE_KERNELS(SUFFIX, O, W, TARGET)                                             \
    namespace {                                                                                    \
    /* normalized(x, y, z) in place, lane by lane. */                                              \
    TARGET inline void normalize##SUFFIX(O::V& x, O::V& y, O::V& z) {                              \
        using V = O::V;                                                                            \
        const V length = O::sqrt(O::add(O::add(O::mul(x, x), O::mul(y, y)), O::mul(z, z)));        \
        const V r = O::div(O::one(), length);                                                      \
        x = O::zeroWhereZero(length, O::mul(x, r));                                                \
        y = O::zeroWhereZero(length, O::mul(y, r));                                                \
        z = O::zeroWhereZero(length, O::mul(z, r));                                                \
    }                                                                                              \
    /* normalized(cross(p1 - p0, p2 - p0)), with p[corner][axis]. */                               \
    TARGET inline void faceNormal##SUFFIX(const O::V (&p)[3][3], O::V& nx, O::V& ny, O::V& nz) {   \
        using V = O::V;                                                                            \
        const V ax = O::sub(p[1][0], p[0][0]);                                                     \
        const V ay = O::sub(p[1][1], p[0][1]);                                                     \
        const V az = O::sub(p[1][2], p[0][2]);                                                     \
        const V bx = O::sub(p[2][0], p[0][0]);                                                     \
        const V by = O::sub(p[2][1], p[0][1]);                                                     \
        const V bz = O::sub(p[2][2], p[0][2]);                                                     \
        nx = O::sub(O::mul(ay, bz), O::mul(az, by));                                               \
        ny = O::sub(O::mul(az, bx), O::mul(ax, bz));                                               \
        nz = O::sub(O::mul(ax, by), O::mul(ay, bx));                                               \
        normalize##SUFFIX(nx, ny, nz);                                                             \
    }                                                                                              \
    }                                                                                              \
    TARGET std::size_t faceNormals##SUFFIX(                                                        \
        const float* positionRows, const std::uint32_t* corner0, const std::uint32_t* corner1,     \
        const std::uint32_t* corner2, std::size_t count, float* faceRows) {                        \
        using V = O::V;                                                                            \
        std::size_t t = 0;                                                                         \
        for (; t + (W) <= count; t += (W)) {                                                       \
            V p[3][3];                                                                             \
            const std::uint32_t* corners[3] = {corner0 + t, corner1 + t, corner2 + t};             \
            for (int c = 0; c < 3; ++c) {                                                          \
                rowsToXyz(loadRow##W(positionRows, corners[c], 0),                                 \
                          loadRow##W(positionRows, corners[c], 1),                                 \
                          loadRow##W(positionRows, corners[c], 2),                                 \
                          loadRow##W(positionRows, corners[c], 3), p[c][0], p[c][1], p[c][2]);     \
            }                                                                                      \
            V nx, ny, nz, r0, r1, r2, r3;                                                          \
            faceNormal##SUFFIX(p, nx, ny, nz);                                                     \
            xyzToRows(nx, ny, nz, r0, r1, r2, r3);                                                 \
            float* out = faceRows + kRowFloats * t;                                                \
            storeRow##W(out, kConsecutive, 0, r0);                                                 \
            storeRow##W(out, kConsecutive, 1, r1);                                                 \
            storeRow##W(out, kConsecutive, 2, r2);                                                 \
            storeRow##W(out, kConsecutive, 3, r3);                                                 \
        }                                                                                          \
        return t;                                                                                  \
    }                                                                                              \
    TARGET std::size_t normalizeRows##SUFFIX(float* rows, std::size_t count) {                     \
        using V = O::V;                                                                            \
        std::size_t i = 0;                                                                         \
        for (; i + (W) <= count; i += (W)) {                                                       \
            float* group = rows + kRowFloats * i;                                                  \
            V x, y, z, r0, r1, r2, r3;                                                             \
            rowsToXyz(loadRow##W(group, kConsecutive, 0), loadRow##W(group, kConsecutive, 1),      \
                      loadRow##W(group, kConsecutive, 2), loadRow##W(group, kConsecutive, 3), x,   \
                      y, z);                                                                       \
            normalize##SUFFIX(x, y, z);                                                            \
            xyzToRows(x, y, z, r0, r1, r2, r3);                                                    \
            storeRow##W(group, kConsecutive, 0, r0);                                               \
            storeRow##W(group, kConsecutive, 1, r1);                                               \
            storeRow##W(group, kConsecutive, 2, r2);                                               \
            storeRow##W(group, kConsecutive, 3, r3);                                               \
        }                                                                                          \
        return i;                                                                                  \
    }

VELDRUNE_SURFACE_KERNELS(Sse2, Ops128, 4, )
VELDRUNE_SURFACE_KERNELS(Avx2, Ops256, 8, __attribute__((target("avx2"))))
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
VELDRUNE_SURFACE_KERNELS(Avx512, Ops512, 16, __attribute__((target("avx512f"))))
#pragma GCC diagnostic pop

#undef VELDRUNE_SURFACE_KERNELS

#else

// Other processors finish everything one by one; these are never selected there.
std::size_t faceNormalsSse2(const float*, const std::uint32_t*, const std::uint32_t*,
                            const std::uint32_t*, std::size_t, float*) {
    return 0;
}
std::size_t faceNormalsAvx2(const float*, const std::uint32_t*, const std::uint32_t*,
                            const std::uint32_t*, std::size_t, float*) {
    return 0;
}
std::size_t faceNormalsAvx512(const float*, const std::uint32_t*, const std::uint32_t*,
                              const std::uint32_t*, std::size_t, float*) {
    return 0;
}
std::size_t normalizeRowsSse2(float*, std::size_t) {
    return 0;
}
std::size_t normalizeRowsAvx2(float*, std::size_t) {
    return 0;
}
std::size_t normalizeRowsAvx512(float*, std::size_t) {
    return 0;
}

#endif
