#pragma once

// The lane-width wrapper the vector kernels are written over, for sources
// compiled once per instruction set (relax_vector.cpp, surface_vector.cpp):
// the flags a source is compiled with pick the one `Lanes` it sees, so that a
// kernel is written once. Everything here has internal linkage, and only
// plain headers are included, so an object built for a wider set emits no
// inline function the linker could pick for the rest of the program.
//
// Rows of four floats (x, y, z, unused) hold the 3-vectors. A group of W lanes
// loads its rows as four row vectors: row vector k holds the rows of lanes k,
// k + 4, ... in its 128-bit blocks. The transposes act within blocks, the same
// way in each, so lane i of the x, y and z vectors is lane i of the group.
//
// No operation fuses a multiply with an add, and the vector square root and
// division are correctly rounded, so lane i computes bit for bit what the
// scalar code computes.

#include <cstdint>

#include <immintrin.h>

// GCC 12's AVX-512 intrinsics pass an undefined source vector to their unmasked
// builtins, which -Wuninitialized and -Wmaybe-uninitialized report as false
// positives where the members are inlined: the sources that include this
// header turn both off around their bodies.

namespace {

// Row vectors per group of rows.
constexpr int kRowsPerGroup = 4;

// An all-ones 32-bit lane: picked by a vector mask.
constexpr std::uint32_t kAllOnes = 0xffffffffu;

#if defined(__AVX512F__)

struct Lanes {
    using V = __m512;
    // One bit per lane.
    using Mask = __mmask16;
    using RowMask = __mmask16;
    static constexpr int kWidth = 16;

    static V set1(float a) { return _mm512_set1_ps(a); }
    static V load(const float* p) { return _mm512_loadu_ps(p); }
    static void store(float* p, V a) { _mm512_storeu_ps(p, a); }
    static V add(V a, V b) { return _mm512_add_ps(a, b); }
    static V sub(V a, V b) { return _mm512_sub_ps(a, b); }
    static V mul(V a, V b) { return _mm512_mul_ps(a, b); }
    static V div(V a, V b) { return _mm512_div_ps(a, b); }
    static V sqrt(V a) { return _mm512_sqrt_ps(a); }
    // Lane 0.
    static float first(V a) { return _mm512_cvtss_f32(a); }
    static V unpacklo(V a, V b) { return _mm512_unpacklo_ps(a, b); }
    static V unpackhi(V a, V b) { return _mm512_unpackhi_ps(a, b); }
    template <int kPattern> static V shuffle(V a, V b) { return _mm512_shuffle_ps(a, b, kPattern); }

    // Lanes not exactly zero; NaN counts as not zero (an unordered compare).
    static Mask nonZero(V a) { return _mm512_cmp_ps_mask(a, _mm512_setzero_ps(), _CMP_NEQ_UQ); }
    // Bit i set when lane i is picked.
    static std::uint32_t bits(Mask m) { return m; }
    // v in the picked lanes, +0 in the others.
    static V keep(Mask m, V v) { return _mm512_maskz_mov_ps(m, v); }
    // The lanes whose bit is set.
    static Mask lanes(std::uint32_t laneBits) { return static_cast<Mask>(laneBits); }
    static Mask both(Mask a, Mask b) { return a & b; }

    // x, y and z of the rows of row vector k whose lanes have their bit set:
    // bits k, k + 4, k + 8, k + 12 moved to the first float of each block,
    // then copied to the next two.
    static RowMask rowMask(std::uint32_t laneBits, int k) {
        constexpr std::uint32_t kFirstOfEachBlock = 0x1111;
        constexpr std::uint32_t kXyzOfBlock = 0x7;
        return static_cast<RowMask>(((laneBits >> k) & kFirstOfEachBlock) * kXyzOfBlock);
    }
    // a + b where picked; elsewhere the bits of a. Row masks and lane masks
    // are the same type on every set.
    static V addWhere(RowMask m, V a, V b) { return _mm512_mask_add_ps(a, m, a, b); }
    static V subWhere(RowMask m, V a, V b) { return _mm512_mask_sub_ps(a, m, a, b); }

    // Row vector k of the rows at(0) .. at(15).
    template <class At> static V loadRows(At at, int k) {
        V r = _mm512_castps128_ps512(_mm_loadu_ps(at(k)));
        r = _mm512_insertf32x4(r, _mm_loadu_ps(at(k + 4)), 1);
        r = _mm512_insertf32x4(r, _mm_loadu_ps(at(k + 8)), 2);
        return _mm512_insertf32x4(r, _mm_loadu_ps(at(k + 12)), 3);
    }
    template <class At> static void storeRows(At at, int k, V r) {
        _mm_storeu_ps(at(k), _mm512_castps512_ps128(r));
        _mm_storeu_ps(at(k + 4), _mm512_extractf32x4_ps(r, 1));
        _mm_storeu_ps(at(k + 8), _mm512_extractf32x4_ps(r, 2));
        _mm_storeu_ps(at(k + 12), _mm512_extractf32x4_ps(r, 3));
    }
};

#elif defined(__AVX2__)

struct Lanes {
    using V = __m256;
    // All ones or all zeros per lane.
    using Mask = __m256;
    using RowMask = __m256;
    static constexpr int kWidth = 8;

    static V set1(float a) { return _mm256_set1_ps(a); }
    static V load(const float* p) { return _mm256_loadu_ps(p); }
    static void store(float* p, V a) { _mm256_storeu_ps(p, a); }
    static V add(V a, V b) { return _mm256_add_ps(a, b); }
    static V sub(V a, V b) { return _mm256_sub_ps(a, b); }
    static V mul(V a, V b) { return _mm256_mul_ps(a, b); }
    static V div(V a, V b) { return _mm256_div_ps(a, b); }
    static V sqrt(V a) { return _mm256_sqrt_ps(a); }
    static float first(V a) { return _mm256_cvtss_f32(a); }
    static V unpacklo(V a, V b) { return _mm256_unpacklo_ps(a, b); }
    static V unpackhi(V a, V b) { return _mm256_unpackhi_ps(a, b); }
    template <int kPattern> static V shuffle(V a, V b) { return _mm256_shuffle_ps(a, b, kPattern); }

    static Mask nonZero(V a) { return _mm256_cmp_ps(a, _mm256_setzero_ps(), _CMP_NEQ_UQ); }
    static std::uint32_t bits(Mask m) { return static_cast<std::uint32_t>(_mm256_movemask_ps(m)); }
    static V keep(Mask m, V v) { return _mm256_and_ps(m, v); }
    static Mask lanes(std::uint32_t laneBits) {
        const __m256i bit = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
        const __m256i set = _mm256_and_si256(_mm256_set1_epi32(static_cast<int>(laneBits)), bit);
        return _mm256_castsi256_ps(_mm256_cmpeq_epi32(set, bit));
    }
    static Mask both(Mask a, Mask b) { return _mm256_and_ps(a, b); }

    // Row vector k holds lanes k and k + 4: their bits index a table of masks.
    static RowMask rowMask(std::uint32_t laneBits, int k) {
        alignas(32) static constexpr std::uint32_t kMasks[4][8] = {
            {0, 0, 0, 0, 0, 0, 0, 0},
            {kAllOnes, kAllOnes, kAllOnes, 0, 0, 0, 0, 0},
            {0, 0, 0, 0, kAllOnes, kAllOnes, kAllOnes, 0},
            {kAllOnes, kAllOnes, kAllOnes, 0, kAllOnes, kAllOnes, kAllOnes, 0},
        };
        const std::uint32_t pick = ((laneBits >> k) & 1u) | ((laneBits >> (k + 3)) & 2u);
        return _mm256_castsi256_ps(
            _mm256_load_si256(reinterpret_cast<const __m256i*>(kMasks[pick])));
    }
    static V addWhere(RowMask m, V a, V b) { return _mm256_blendv_ps(a, _mm256_add_ps(a, b), m); }
    static V subWhere(RowMask m, V a, V b) { return _mm256_blendv_ps(a, _mm256_sub_ps(a, b), m); }

    template <class At> static V loadRows(At at, int k) {
        return _mm256_loadu2_m128(at(k + 4), at(k));
    }
    template <class At> static void storeRows(At at, int k, V r) {
        _mm256_storeu2_m128(at(k + 4), at(k), r);
    }
};

#else

struct Lanes {
    using V = __m128;
    using Mask = __m128;
    using RowMask = __m128;
    static constexpr int kWidth = 4;

    static V set1(float a) { return _mm_set1_ps(a); }
    static V load(const float* p) { return _mm_loadu_ps(p); }
    static void store(float* p, V a) { _mm_storeu_ps(p, a); }
    static V add(V a, V b) { return _mm_add_ps(a, b); }
    static V sub(V a, V b) { return _mm_sub_ps(a, b); }
    static V mul(V a, V b) { return _mm_mul_ps(a, b); }
    static V div(V a, V b) { return _mm_div_ps(a, b); }
    static V sqrt(V a) { return _mm_sqrt_ps(a); }
    static float first(V a) { return _mm_cvtss_f32(a); }
    static V unpacklo(V a, V b) { return _mm_unpacklo_ps(a, b); }
    static V unpackhi(V a, V b) { return _mm_unpackhi_ps(a, b); }
    template <int kPattern> static V shuffle(V a, V b) { return _mm_shuffle_ps(a, b, kPattern); }

    static Mask nonZero(V a) { return _mm_cmpneq_ps(a, _mm_setzero_ps()); }
    static std::uint32_t bits(Mask m) { return static_cast<std::uint32_t>(_mm_movemask_ps(m)); }
    static V keep(Mask m, V v) { return _mm_and_ps(m, v); }
    static Mask lanes(std::uint32_t laneBits) {
        const __m128i bit = _mm_setr_epi32(1, 2, 4, 8);
        const __m128i set = _mm_and_si128(_mm_set1_epi32(static_cast<int>(laneBits)), bit);
        return _mm_castsi128_ps(_mm_cmpeq_epi32(set, bit));
    }
    static Mask both(Mask a, Mask b) { return _mm_and_ps(a, b); }

    // Row vector k is lane k alone.
    static RowMask rowMask(std::uint32_t laneBits, int k) {
        alignas(16) static constexpr std::uint32_t kMasks[2][4] = {
            {0, 0, 0, 0},
            {kAllOnes, kAllOnes, kAllOnes, 0},
        };
        return _mm_castsi128_ps(
            _mm_load_si128(reinterpret_cast<const __m128i*>(kMasks[(laneBits >> k) & 1u])));
    }
    // SSE2 has no blend: (m & (a op b)) | (~m & a).
    static V addWhere(RowMask m, V a, V b) {
        return _mm_or_ps(_mm_and_ps(m, _mm_add_ps(a, b)), _mm_andnot_ps(m, a));
    }
    static V subWhere(RowMask m, V a, V b) {
        return _mm_or_ps(_mm_and_ps(m, _mm_sub_ps(a, b)), _mm_andnot_ps(m, a));
    }

    template <class At> static V loadRows(At at, int k) { return _mm_loadu_ps(at(k)); }
    template <class At> static void storeRows(At at, int k, V r) { _mm_storeu_ps(at(k), r); }
};

#endif

using V = Lanes::V;

// Four row vectors to x, y and z (the fourth float is dropped): seven shuffles.
inline void rowsToXyz(const V (&r)[kRowsPerGroup], V& x, V& y, V& z) {
    const V t0 = Lanes::unpacklo(r[0], r[1]);
    const V t1 = Lanes::unpackhi(r[0], r[1]);
    const V t2 = Lanes::unpacklo(r[2], r[3]);
    const V t3 = Lanes::unpackhi(r[2], r[3]);
    x = Lanes::shuffle<_MM_SHUFFLE(1, 0, 1, 0)>(t0, t2);
    y = Lanes::shuffle<_MM_SHUFFLE(3, 2, 3, 2)>(t0, t2);
    z = Lanes::shuffle<_MM_SHUFFLE(1, 0, 1, 0)>(t1, t3);
}

// And back: six shuffles; the fourth float of each row repeats z.
inline void xyzToRows(V x, V y, V z, V (&r)[kRowsPerGroup]) {
    const V u0 = Lanes::unpacklo(x, y);
    const V u1 = Lanes::unpackhi(x, y);
    r[0] = Lanes::shuffle<_MM_SHUFFLE(0, 0, 1, 0)>(u0, z);
    r[1] = Lanes::shuffle<_MM_SHUFFLE(1, 1, 3, 2)>(u0, z);
    r[2] = Lanes::shuffle<_MM_SHUFFLE(2, 2, 1, 0)>(u1, z);
    r[3] = Lanes::shuffle<_MM_SHUFFLE(3, 3, 3, 2)>(u1, z);
}

// The helpers below are always inlined: a call would pass the vectors through
// memory, and GCC then also leaves out the vzeroupper a kernel needs on its way
// out, which slows the baseline SSE code that runs after it.

// The rows at(0) .. at(kWidth - 1) as x, y and z vectors, and back.
template <class At> [[gnu::always_inline]] inline void loadXyz(At at, V& x, V& y, V& z) {
    V r[kRowsPerGroup];
    for (int k = 0; k < kRowsPerGroup; ++k) {
        r[k] = Lanes::loadRows(at, k);
    }
    rowsToXyz(r, x, y, z);
}

template <class At> [[gnu::always_inline]] inline void storeXyz(At at, V x, V y, V z) {
    V r[kRowsPerGroup];
    xyzToRows(x, y, z, r);
    for (int k = 0; k < kRowsPerGroup; ++k) {
        Lanes::storeRows(at, k, r[k]);
    }
}

// sqrt((x * x + y * y) + z * z), lane by lane: Vec3::length's order.
[[gnu::always_inline]] inline V length(V x, V y, V z) {
    return Lanes::sqrt(
        Lanes::add(Lanes::add(Lanes::mul(x, x), Lanes::mul(y, y)), Lanes::mul(z, z)));
}

} // namespace
