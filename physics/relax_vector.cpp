// The vector relaxation kernel, written once over a lane-width wrapper and
// compiled once per instruction set: the build makes one object of this file
// for each, with that set's compiler flags and VELDRUNE_RELAX_NAMESPACE naming
// the namespace its kernel lands in (relaxation_kernels.h). The wrapper is
// picked by the flags the object is compiled with. Only plain headers are
// included, so these objects emit no inline function the rest of the program
// could share.
//
// Rows of four floats (x, y, z, unused) hold the positions. A group of W lanes
// loads its ends as four row vectors per end: row vector k holds the rows of
// lanes k, k + 4, ... in its 128-bit blocks. The differences b - a are taken as
// rows, then transposed into x, y and z vectors whose lane i is lane i of the
// group; the corrections are transposed back into rows and added to the loaded
// rows, where masks keep the bits of every lane that must not move and of the
// unused fourth float.
//
// No operation fuses a multiply with an add, and the vector square root and
// division are correctly rounded, so lane i computes bit for bit what the
// scalar code computes.

#include <cstddef>
#include <cstdint>

#include <immintrin.h>

#include "physics/relaxation_kernels.h"

#ifndef VELDRUNE_RELAX_NAMESPACE
#error "VELDRUNE_RELAX_NAMESPACE names the namespace of this instruction set's kernel"
#endif

// GCC 12's AVX-512 intrinsics pass an undefined source vector to their unmasked
// builtins, which -Wmaybe-uninitialized reports as a false positive.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace VELDRUNE_RELAX_NAMESPACE {
namespace {

// Row vectors per end of a group.
constexpr int kRowsPerEnd = 4;
// Lane i of a group's movable word: bit i for end A, bit 16 + i for end B.
constexpr int kEndBShift = 16;
constexpr std::uint32_t kEndMask = 0xffff;
// An all-ones 32-bit lane: picked by a vector mask.
constexpr std::uint32_t kAll = 0xffffffffu;

inline const float* rowAt(const char* base, std::uint32_t offset) {
    return reinterpret_cast<const float*>(base + offset);
}
inline float* rowAt(char* base, std::uint32_t offset) {
    return reinterpret_cast<float*>(base + offset);
}

#if defined(__AVX512F__)

struct Lanes {
    using V = __m512;
    using RowMask = __mmask16;
    static constexpr int kWidth = 16;

    static V set1(float a) { return _mm512_set1_ps(a); }
    static V load(const float* p) { return _mm512_loadu_ps(p); }
    static V add(V a, V b) { return _mm512_add_ps(a, b); }
    static V sub(V a, V b) { return _mm512_sub_ps(a, b); }
    static V mul(V a, V b) { return _mm512_mul_ps(a, b); }
    static V div(V a, V b) { return _mm512_div_ps(a, b); }
    static V sqrt(V a) { return _mm512_sqrt_ps(a); }
    static V unpacklo(V a, V b) { return _mm512_unpacklo_ps(a, b); }
    static V unpackhi(V a, V b) { return _mm512_unpackhi_ps(a, b); }
    template <int kPattern> static V shuffle(V a, V b) { return _mm512_shuffle_ps(a, b, kPattern); }

    // Bit i set when lane i is not exactly zero; NaN counts as not zero.
    static std::uint32_t nonZeroBits(V a) {
        return _mm512_cmp_ps_mask(a, _mm512_setzero_ps(), _CMP_NEQ_UQ);
    }
    // x, y and z of the rows of row vector k whose lanes have their bit set:
    // bits k, k + 4, k + 8, k + 12 moved to the first float of each block,
    // then copied to the next two.
    static RowMask rowMask(std::uint32_t bits, int k) {
        constexpr std::uint32_t kFirstOfEachBlock = 0x1111;
        constexpr std::uint32_t kXyzOfBlock = 0x7;
        return static_cast<RowMask>(((bits >> k) & kFirstOfEachBlock) * kXyzOfBlock);
    }
    static V addWhere(RowMask m, V a, V b) { return _mm512_mask_add_ps(a, m, a, b); }
    static V subWhere(RowMask m, V a, V b) { return _mm512_mask_sub_ps(a, m, a, b); }

    static V loadRows(const char* base, const std::uint32_t* offsets, int k) {
        V r = _mm512_castps128_ps512(_mm_loadu_ps(rowAt(base, offsets[k])));
        r = _mm512_insertf32x4(r, _mm_loadu_ps(rowAt(base, offsets[k + 4])), 1);
        r = _mm512_insertf32x4(r, _mm_loadu_ps(rowAt(base, offsets[k + 8])), 2);
        return _mm512_insertf32x4(r, _mm_loadu_ps(rowAt(base, offsets[k + 12])), 3);
    }
    static void storeRows(char* base, const std::uint32_t* offsets, int k, V r) {
        _mm_storeu_ps(rowAt(base, offsets[k]), _mm512_castps512_ps128(r));
        _mm_storeu_ps(rowAt(base, offsets[k + 4]), _mm512_extractf32x4_ps(r, 1));
        _mm_storeu_ps(rowAt(base, offsets[k + 8]), _mm512_extractf32x4_ps(r, 2));
        _mm_storeu_ps(rowAt(base, offsets[k + 12]), _mm512_extractf32x4_ps(r, 3));
    }
};

#elif defined(__AVX2__)

struct Lanes {
    using V = __m256;
    using RowMask = __m256;
    static constexpr int kWidth = 8;

    static V set1(float a) { return _mm256_set1_ps(a); }
    static V load(const float* p) { return _mm256_loadu_ps(p); }
    static V add(V a, V b) { return _mm256_add_ps(a, b); }
    static V sub(V a, V b) { return _mm256_sub_ps(a, b); }
    static V mul(V a, V b) { return _mm256_mul_ps(a, b); }
    static V div(V a, V b) { return _mm256_div_ps(a, b); }
    static V sqrt(V a) { return _mm256_sqrt_ps(a); }
    static V unpacklo(V a, V b) { return _mm256_unpacklo_ps(a, b); }
    static V unpackhi(V a, V b) { return _mm256_unpackhi_ps(a, b); }
    template <int kPattern> static V shuffle(V a, V b) { return _mm256_shuffle_ps(a, b, kPattern); }

    static std::uint32_t nonZeroBits(V a) {
        return static_cast<std::uint32_t>(
            _mm256_movemask_ps(_mm256_cmp_ps(a, _mm256_setzero_ps(), _CMP_NEQ_UQ)));
    }
    // Row vector k holds lanes k and k + 4: their bits index a table of masks.
    static RowMask rowMask(std::uint32_t bits, int k) {
        alignas(32) static constexpr std::uint32_t kMasks[4][8] = {
            {0, 0, 0, 0, 0, 0, 0, 0},
            {kAll, kAll, kAll, 0, 0, 0, 0, 0},
            {0, 0, 0, 0, kAll, kAll, kAll, 0},
            {kAll, kAll, kAll, 0, kAll, kAll, kAll, 0},
        };
        const std::uint32_t pick = ((bits >> k) & 1u) | ((bits >> (k + 3)) & 2u);
        return _mm256_castsi256_ps(
            _mm256_load_si256(reinterpret_cast<const __m256i*>(kMasks[pick])));
    }
    static V addWhere(RowMask m, V a, V b) { return _mm256_blendv_ps(a, _mm256_add_ps(a, b), m); }
    static V subWhere(RowMask m, V a, V b) { return _mm256_blendv_ps(a, _mm256_sub_ps(a, b), m); }

    static V loadRows(const char* base, const std::uint32_t* offsets, int k) {
        return _mm256_loadu2_m128(rowAt(base, offsets[k + 4]), rowAt(base, offsets[k]));
    }
    static void storeRows(char* base, const std::uint32_t* offsets, int k, V r) {
        _mm256_storeu2_m128(rowAt(base, offsets[k + 4]), rowAt(base, offsets[k]), r);
    }
};

#else

struct Lanes {
    using V = __m128;
    using RowMask = __m128;
    static constexpr int kWidth = 4;

    static V set1(float a) { return _mm_set1_ps(a); }
    static V load(const float* p) { return _mm_loadu_ps(p); }
    static V add(V a, V b) { return _mm_add_ps(a, b); }
    static V sub(V a, V b) { return _mm_sub_ps(a, b); }
    static V mul(V a, V b) { return _mm_mul_ps(a, b); }
    static V div(V a, V b) { return _mm_div_ps(a, b); }
    static V sqrt(V a) { return _mm_sqrt_ps(a); }
    static V unpacklo(V a, V b) { return _mm_unpacklo_ps(a, b); }
    static V unpackhi(V a, V b) { return _mm_unpackhi_ps(a, b); }
    template <int kPattern> static V shuffle(V a, V b) { return _mm_shuffle_ps(a, b, kPattern); }

    static std::uint32_t nonZeroBits(V a) {
        return static_cast<std::uint32_t>(_mm_movemask_ps(_mm_cmpneq_ps(a, _mm_setzero_ps())));
    }
    // Row vector k is lane k alone.
    static RowMask rowMask(std::uint32_t bits, int k) {
        alignas(16) static constexpr std::uint32_t kMasks[2][4] = {
            {0, 0, 0, 0},
            {kAll, kAll, kAll, 0},
        };
        return _mm_castsi128_ps(
            _mm_load_si128(reinterpret_cast<const __m128i*>(kMasks[(bits >> k) & 1u])));
    }
    // SSE2 has no blend: (m & (a op b)) | (~m & a).
    static V addWhere(RowMask m, V a, V b) {
        return _mm_or_ps(_mm_and_ps(m, _mm_add_ps(a, b)), _mm_andnot_ps(m, a));
    }
    static V subWhere(RowMask m, V a, V b) {
        return _mm_or_ps(_mm_and_ps(m, _mm_sub_ps(a, b)), _mm_andnot_ps(m, a));
    }

    static V loadRows(const char* base, const std::uint32_t* offsets, int k) {
        return _mm_loadu_ps(rowAt(base, offsets[k]));
    }
    static void storeRows(char* base, const std::uint32_t* offsets, int k, V r) {
        _mm_storeu_ps(rowAt(base, offsets[k]), r);
    }
};

#endif

using V = Lanes::V;

// Four row vectors to x, y and z (the fourth float is dropped): seven shuffles.
// Every unpack and shuffle acts within 128-bit blocks, the same way in each.
void rowsToXyz(const V (&r)[kRowsPerEnd], V& x, V& y, V& z) {
    const V t0 = Lanes::unpacklo(r[0], r[1]);
    const V t1 = Lanes::unpackhi(r[0], r[1]);
    const V t2 = Lanes::unpacklo(r[2], r[3]);
    const V t3 = Lanes::unpackhi(r[2], r[3]);
    x = Lanes::shuffle<_MM_SHUFFLE(1, 0, 1, 0)>(t0, t2);
    y = Lanes::shuffle<_MM_SHUFFLE(3, 2, 3, 2)>(t0, t2);
    z = Lanes::shuffle<_MM_SHUFFLE(1, 0, 1, 0)>(t1, t3);
}

// And back: six shuffles; the fourth float of each row repeats z.
void xyzToRows(V x, V y, V z, V (&r)[kRowsPerEnd]) {
    const V u0 = Lanes::unpacklo(x, y);
    const V u1 = Lanes::unpackhi(x, y);
    r[0] = Lanes::shuffle<_MM_SHUFFLE(0, 0, 1, 0)>(u0, z);
    r[1] = Lanes::shuffle<_MM_SHUFFLE(1, 1, 3, 2)>(u0, z);
    r[2] = Lanes::shuffle<_MM_SHUFFLE(2, 2, 1, 0)>(u1, z);
    r[3] = Lanes::shuffle<_MM_SHUFFLE(3, 3, 3, 2)>(u1, z);
}

} // namespace

void relaxGroups(const RelaxationGroups& groups, float* positions) {
    constexpr int kBlock = kVectorGroupsPerBlock;
    char* base = reinterpret_cast<char*>(positions);
    const V one = Lanes::set1(1.0f);
    const V half = Lanes::set1(0.5f);
    for (int block = 0; block < groups.groupCount; block += kBlock) {
        // The groups of a block share no movable particle: each stage runs for
        // all of them before the next, so their chains of latencies overlap.
        const std::uint32_t* offsetA[kBlock];
        const std::uint32_t* offsetB[kBlock];
        V a[kBlock][kRowsPerEnd];
        V b[kBlock][kRowsPerEnd];
        V dx[kBlock], dy[kBlock], dz[kBlock];
        for (int g = 0; g < kBlock; ++g) {
            const std::size_t first = static_cast<std::size_t>(block + g) * Lanes::kWidth;
            offsetA[g] = groups.offsetA + first;
            offsetB[g] = groups.offsetB + first;
            V d[kRowsPerEnd];
            for (int r = 0; r < kRowsPerEnd; ++r) {
                a[g][r] = Lanes::loadRows(base, offsetA[g], r);
                b[g][r] = Lanes::loadRows(base, offsetB[g], r);
                d[r] = Lanes::sub(b[g][r], a[g][r]);
            }
            rowsToXyz(d, dx[g], dy[g], dz[g]);
        }
        V current[kBlock];
        for (int g = 0; g < kBlock; ++g) {
            const V squared =
                Lanes::add(Lanes::add(Lanes::mul(dx[g], dx[g]), Lanes::mul(dy[g], dy[g])),
                           Lanes::mul(dz[g], dz[g]));
            current[g] = Lanes::sqrt(squared);
        }
        V k[kBlock];
        for (int g = 0; g < kBlock; ++g) {
            const std::size_t first = static_cast<std::size_t>(block + g) * Lanes::kWidth;
            k[g] = Lanes::sub(one, Lanes::div(Lanes::load(groups.restLength + first), current[g]));
        }
        for (int g = 0; g < kBlock; ++g) {
            V h[kRowsPerEnd];
            xyzToRows(Lanes::mul(Lanes::mul(dx[g], k[g]), half),
                      Lanes::mul(Lanes::mul(dy[g], k[g]), half),
                      Lanes::mul(Lanes::mul(dz[g], k[g]), half), h);
            // Only an exact zero length is skipped; a NaN one moves.
            const std::uint32_t moving = Lanes::nonZeroBits(current[g]);
            const std::uint32_t flags = groups.movable[block + g];
            const std::uint32_t moveA = flags & kEndMask & moving;
            const std::uint32_t moveB = (flags >> kEndBShift) & moving;
            for (int r = 0; r < kRowsPerEnd; ++r) {
                Lanes::storeRows(base, offsetA[g], r,
                                 Lanes::addWhere(Lanes::rowMask(moveA, r), a[g][r], h[r]));
            }
            for (int r = 0; r < kRowsPerEnd; ++r) {
                Lanes::storeRows(base, offsetB[g], r,
                                 Lanes::subWhere(Lanes::rowMask(moveB, r), b[g][r], h[r]));
            }
        }
    }
}

} // namespace VELDRUNE_RELAX_NAMESPACE

#pragma GCC diagnostic pop
