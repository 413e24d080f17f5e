#pragma once

// Vector helpers shared by the x86 kernels, which keep 3-vectors as rows
// (vec3_rows.h) so that one row is one 16-byte load or store. A kernel of
// width W loads W rows named by an index array, transposes them into x, y and
// z vectors of W lanes, computes, and transposes back. Every function is
// compiled for the instruction set of its vector type.
//
// Lane order: row k of a W-lane group holds lanes k, k + 4, ... in its 128-bit
// blocks; the transposes never cross blocks, so lane i of x, y and z is element
// i of the index array.

#include "physics/vec3_rows.h"

#if defined(__x86_64__)

#include <immintrin.h>

namespace simdrows {

static_assert(kRowFloats == 4, "one row is one 128-bit register");

template <class Index> inline __m128 loadRow4(const float* rows, const Index* index, int k) {
    return _mm_loadu_ps(rows + kRowFloats * index[k]);
}

template <class Index> inline void storeRow4(float* rows, const Index* index, int k, __m128 r) {
    _mm_storeu_ps(rows + kRowFloats * index[k], r);
}

template <class Index>
__attribute__((target("avx2"))) inline __m256 loadRow8(const float* rows, const Index* index,
                                                       int k) {
    return _mm256_loadu2_m128(rows + kRowFloats * index[k + 4], rows + kRowFloats * index[k]);
}

template <class Index>
__attribute__((target("avx2"))) inline void storeRow8(float* rows, const Index* index, int k,
                                                      __m256 r) {
    _mm256_storeu2_m128(rows + kRowFloats * index[k + 4], rows + kRowFloats * index[k], r);
}

template <class Index>
__attribute__((target("avx512f"))) inline __m512 loadRow16(const float* rows, const Index* index,
                                                           int k) {
    __m512 r = _mm512_castps128_ps512(_mm_loadu_ps(rows + kRowFloats * index[k]));
    r = _mm512_insertf32x4(r, _mm_loadu_ps(rows + kRowFloats * index[k + 4]), 1);
    r = _mm512_insertf32x4(r, _mm_loadu_ps(rows + kRowFloats * index[k + 8]), 2);
    return _mm512_insertf32x4(r, _mm_loadu_ps(rows + kRowFloats * index[k + 12]), 3);
}

template <class Index>
__attribute__((target("avx512f"))) inline void storeRow16(float* rows, const Index* index, int k,
                                                          __m512 r) {
    _mm_storeu_ps(rows + kRowFloats * index[k], _mm512_castps512_ps128(r));
    _mm_storeu_ps(rows + kRowFloats * index[k + 4], _mm512_extractf32x4_ps(r, 1));
    _mm_storeu_ps(rows + kRowFloats * index[k + 8], _mm512_extractf32x4_ps(r, 2));
    _mm_storeu_ps(rows + kRowFloats * index[k + 12], _mm512_extractf32x4_ps(r, 3));
}

// Rows r0..r3 to x, y, z (the fourth column is dropped), and back (the fourth
// column then repeats z): seven shuffles one way, six the other. Written once
// for the three widths: the unpack and shuffle intrinsics of each width act the
// same way within every 128-bit block.
#define VELDRUNE_SIMDROWS_TRANSPOSES(V, P, TARGET)                                                 \
    TARGET inline void rowsToXyz(V r0, V r1, V r2, V r3, V& x, V& y, V& z) {                       \
        const V t0 = P##_unpacklo_ps(r0, r1);                                                      \
        const V t1 = P##_unpackhi_ps(r0, r1);                                                      \
        const V t2 = P##_unpacklo_ps(r2, r3);                                                      \
        const V t3 = P##_unpackhi_ps(r2, r3);                                                      \
        x = P##_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));                                       \
        y = P##_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));                                       \
        z = P##_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));                                       \
    }                                                                                              \
    TARGET inline void xyzToRows(V x, V y, V z, V& r0, V& r1, V& r2, V& r3) {                      \
        const V u0 = P##_unpacklo_ps(x, y);                                                        \
        const V u1 = P##_unpackhi_ps(x, y);                                                        \
        r0 = P##_shuffle_ps(u0, z, _MM_SHUFFLE(0, 0, 1, 0));                                       \
        r1 = P##_shuffle_ps(u0, z, _MM_SHUFFLE(1, 1, 3, 2));                                       \
        r2 = P##_shuffle_ps(u1, z, _MM_SHUFFLE(2, 2, 1, 0));                                       \
        r3 = P##_shuffle_ps(u1, z, _MM_SHUFFLE(3, 3, 3, 2));                                       \
    }

VELDRUNE_SIMDROWS_TRANSPOSES(__m128, _mm, )
VELDRUNE_SIMDROWS_TRANSPOSES(__m256, _mm256, __attribute__((target("avx2"))))
VELDRUNE_SIMDROWS_TRANSPOSES(__m512, _mm512, __attribute__((target("avx512f"))))

#undef VELDRUNE_SIMDROWS_TRANSPOSES

} // namespace simdrows

#endif
