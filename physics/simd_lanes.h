#pragma once

// The lane-width wrapper the x86 kernels are written over: one struct per
// vector width, all with the same members, so that a kernel's arithmetic is
// written once and compiled per instruction set. Every member is compiled for
// its width's set through a target attribute. No member fuses a multiply with
// an add, and sqrt and div are the correctly rounded vector forms, so lane i
// computes bit for bit what the scalar code computes.
//
// A Mask picks lanes: SSE2 and AVX2 keep it as a vector whose lanes are all
// ones or all zeros, AVX-512 as one bit per lane in a mask register.

#include <cstdint>

#include "physics/simd_rows.h"

#if defined(__x86_64__)

namespace simdlanes {

using namespace simdrows;

struct Lanes4 {
    using V = __m128;
    using Mask = __m128;
    static constexpr int kWidth = 4;

    static V set1(float a) { return _mm_set1_ps(a); }
    static V load(const float* p) { return _mm_loadu_ps(p); }
    static V add(V a, V b) { return _mm_add_ps(a, b); }
    static V sub(V a, V b) { return _mm_sub_ps(a, b); }
    static V mul(V a, V b) { return _mm_mul_ps(a, b); }
    static V div(V a, V b) { return _mm_div_ps(a, b); }
    static V sqrt(V a) { return _mm_sqrt_ps(a); }

    // Lanes not exactly zero; NaN counts as not zero (an unordered compare).
    static Mask nonZero(V a) { return _mm_cmpneq_ps(a, _mm_setzero_ps()); }
    // Lane i is picked when bit i of bits is set; higher bits are ignored.
    static Mask flagged(std::uint32_t bits) {
        const __m128i laneBits = _mm_setr_epi32(1, 2, 4, 8);
        const __m128i word = _mm_set1_epi32(static_cast<int>(bits));
        return _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(word, laneBits), laneBits));
    }
    static Mask both(Mask a, Mask b) { return _mm_and_ps(a, b); }
    // v in the picked lanes, +0 in the others.
    static V keep(Mask m, V v) { return _mm_and_ps(m, v); }
    // a + b in the picked lanes; the others keep the bits of a.
    static V addWhere(Mask m, V a, V b) { return select(m, _mm_add_ps(a, b), a); }
    static V subWhere(Mask m, V a, V b) { return select(m, _mm_sub_ps(a, b), a); }

    // Rows index[0..3] as x, y and z vectors, and back.
    template <class Index>
    static void loadXyz(const float* rows, const Index* index, V& x, V& y, V& z) {
        rowsToXyz(loadRow4(rows, index, 0), loadRow4(rows, index, 1), loadRow4(rows, index, 2),
                  loadRow4(rows, index, 3), x, y, z);
    }
    template <class Index> static void storeXyz(float* rows, const Index* index, V x, V y, V z) {
        V r0, r1, r2, r3;
        xyzToRows(x, y, z, r0, r1, r2, r3);
        storeRow4(rows, index, 0, r0);
        storeRow4(rows, index, 1, r1);
        storeRow4(rows, index, 2, r2);
        storeRow4(rows, index, 3, r3);
    }

  private:
    // SSE2 has no blend: (m & picked) | (~m & kept).
    static V select(Mask m, V picked, V kept) {
        return _mm_or_ps(_mm_and_ps(m, picked), _mm_andnot_ps(m, kept));
    }
};

#define VELDRUNE_AVX2 __attribute__((target("avx2")))

struct Lanes8 {
    using V = __m256;
    using Mask = __m256;
    static constexpr int kWidth = 8;

    VELDRUNE_AVX2 static V set1(float a) { return _mm256_set1_ps(a); }
    VELDRUNE_AVX2 static V load(const float* p) { return _mm256_loadu_ps(p); }
    VELDRUNE_AVX2 static V add(V a, V b) { return _mm256_add_ps(a, b); }
    VELDRUNE_AVX2 static V sub(V a, V b) { return _mm256_sub_ps(a, b); }
    VELDRUNE_AVX2 static V mul(V a, V b) { return _mm256_mul_ps(a, b); }
    VELDRUNE_AVX2 static V div(V a, V b) { return _mm256_div_ps(a, b); }
    VELDRUNE_AVX2 static V sqrt(V a) { return _mm256_sqrt_ps(a); }

    VELDRUNE_AVX2 static Mask nonZero(V a) {
        return _mm256_cmp_ps(a, _mm256_setzero_ps(), _CMP_NEQ_UQ);
    }
    VELDRUNE_AVX2 static Mask flagged(std::uint32_t bits) {
        const __m256i laneBits = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
        const __m256i word = _mm256_set1_epi32(static_cast<int>(bits));
        return _mm256_castsi256_ps(_mm256_cmpeq_epi32(_mm256_and_si256(word, laneBits), laneBits));
    }
    VELDRUNE_AVX2 static Mask both(Mask a, Mask b) { return _mm256_and_ps(a, b); }
    VELDRUNE_AVX2 static V keep(Mask m, V v) { return _mm256_and_ps(m, v); }
    VELDRUNE_AVX2 static V addWhere(Mask m, V a, V b) {
        return _mm256_blendv_ps(a, _mm256_add_ps(a, b), m);
    }
    VELDRUNE_AVX2 static V subWhere(Mask m, V a, V b) {
        return _mm256_blendv_ps(a, _mm256_sub_ps(a, b), m);
    }

    template <class Index>
    VELDRUNE_AVX2 static void loadXyz(const float* rows, const Index* index, V& x, V& y, V& z) {
        rowsToXyz(loadRow8(rows, index, 0), loadRow8(rows, index, 1), loadRow8(rows, index, 2),
                  loadRow8(rows, index, 3), x, y, z);
    }
    template <class Index>
    VELDRUNE_AVX2 static void storeXyz(float* rows, const Index* index, V x, V y, V z) {
        V r0, r1, r2, r3;
        xyzToRows(x, y, z, r0, r1, r2, r3);
        storeRow8(rows, index, 0, r0);
        storeRow8(rows, index, 1, r1);
        storeRow8(rows, index, 2, r2);
        storeRow8(rows, index, 3, r3);
    }
};

#undef VELDRUNE_AVX2

// GCC 12's AVX-512 intrinsics pass an undefined source vector to their
// unmasked builtins, which -Wmaybe-uninitialized reports as a false positive.
// Kernels that inline these members repeat the push around their own bodies.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#define VELDRUNE_AVX512 __attribute__((target("avx512f")))

struct Lanes16 {
    using V = __m512;
    using Mask = __mmask16;
    static constexpr int kWidth = 16;

    VELDRUNE_AVX512 static V set1(float a) { return _mm512_set1_ps(a); }
    VELDRUNE_AVX512 static V load(const float* p) { return _mm512_loadu_ps(p); }
    VELDRUNE_AVX512 static V add(V a, V b) { return _mm512_add_ps(a, b); }
    VELDRUNE_AVX512 static V sub(V a, V b) { return _mm512_sub_ps(a, b); }
    VELDRUNE_AVX512 static V mul(V a, V b) { return _mm512_mul_ps(a, b); }
    VELDRUNE_AVX512 static V div(V a, V b) { return _mm512_div_ps(a, b); }
    VELDRUNE_AVX512 static V sqrt(V a) { return _mm512_sqrt_ps(a); }

    VELDRUNE_AVX512 static Mask nonZero(V a) {
        return _mm512_cmp_ps_mask(a, _mm512_setzero_ps(), _CMP_NEQ_UQ);
    }
    VELDRUNE_AVX512 static Mask flagged(std::uint32_t bits) { return static_cast<Mask>(bits); }
    VELDRUNE_AVX512 static Mask both(Mask a, Mask b) { return static_cast<Mask>(a & b); }
    VELDRUNE_AVX512 static V keep(Mask m, V v) { return _mm512_maskz_mov_ps(m, v); }
    VELDRUNE_AVX512 static V addWhere(Mask m, V a, V b) { return _mm512_mask_add_ps(a, m, a, b); }
    VELDRUNE_AVX512 static V subWhere(Mask m, V a, V b) { return _mm512_mask_sub_ps(a, m, a, b); }

    template <class Index>
    VELDRUNE_AVX512 static void loadXyz(const float* rows, const Index* index, V& x, V& y, V& z) {
        rowsToXyz(loadRow16(rows, index, 0), loadRow16(rows, index, 1), loadRow16(rows, index, 2),
                  loadRow16(rows, index, 3), x, y, z);
    }
    template <class Index>
    VELDRUNE_AVX512 static void storeXyz(float* rows, const Index* index, V x, V y, V z) {
        V r0, r1, r2, r3;
        xyzToRows(x, y, z, r0, r1, r2, r3);
        storeRow16(rows, index, 0, r0);
        storeRow16(rows, index, 1, r1);
        storeRow16(rows, index, 2, r2);
        storeRow16(rows, index, 3, r3);
    }
};

#undef VELDRUNE_AVX512

#pragma GCC diagnostic pop

} // namespace simdlanes

#endif
