// The vector relaxation kernels, written once over the lane-width wrapper
// (simd_lanes.h) and compiled once per instruction set: the build makes one
// object of this file for each, with that set's compiler flags and
// VELDRUNE_RELAX_NAMESPACE naming the namespace its kernels land in
// (relaxation_kernels.h).
//
// relaxGroups: a group loads its ends as four row vectors per end. The
// differences b - a are taken as rows, then transposed into x, y and z
// vectors; the corrections are transposed back into rows and added to the
// loaded rows, where masks keep the bits of every lane that must not move and
// of the unused fourth float.
//
// relaxStreams: a lane holds the particles of its stream's current row as x, y
// and z vectors from one step to the next, so each relaxation is a handful of
// vector operations with no transpose, and each step loads and stores only the
// two rows that enter and leave a lane.

#include <cstddef>
#include <cstdint>

#include "physics/relaxation_kernels.h"
#include "physics/simd_lanes.h"

#ifndef VELDRUNE_RELAX_NAMESPACE
#error "VELDRUNE_RELAX_NAMESPACE names the namespace of this instruction set's kernel"
#endif

// The false positives simd_lanes.h describes, raised where its members inline.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"

namespace VELDRUNE_RELAX_NAMESPACE {
namespace {

// The rows a group's offsets name: lane i's row is `offsets[i]` bytes into `base`.
struct RowsAt {
    char* base;
    const std::uint32_t* offsets;
    float* operator()(int lane) const { return reinterpret_cast<float*>(base + offsets[lane]); }
};

// One particle per lane, as x, y and z vectors.
struct Particles {
    V x, y, z;
};

// What a lane holds of its stream: the current row's particles of column c and
// of column c + span.
struct CellRow {
    Particles column;
    Particles partner;
};

// k = 1 - rest / L, a true division: the fraction of the link's vector that is error.
[[gnu::always_inline]] inline V errorFraction(V restLength, V current) {
    return Lanes::sub(Lanes::set1(1.0f), Lanes::div(restLength, current));
}

// (d * k) * 0.5: half the correction, one component.
[[gnu::always_inline]] inline V halfCorrection(V d, V k) {
    return Lanes::mul(Lanes::mul(d, k), Lanes::set1(0.5f));
}

// The relaxation of one link per lane, a to b, in the plain order of
// operations; `flags` is its movable word.
[[gnu::always_inline]] inline void relaxLink(Particles& a, Particles& b, V restLength,
                                             std::uint32_t flags) {
    const V dx = Lanes::sub(b.x, a.x);
    const V dy = Lanes::sub(b.y, a.y);
    const V dz = Lanes::sub(b.z, a.z);
    const V current = length(dx, dy, dz);
    const V k = errorFraction(restLength, current);
    const V hx = halfCorrection(dx, k);
    const V hy = halfCorrection(dy, k);
    const V hz = halfCorrection(dz, k);
    // Only an exact zero length is skipped; a NaN one moves.
    const Lanes::Mask moving = Lanes::nonZero(current);
    const Lanes::Mask moveA = Lanes::both(Lanes::lanes(flags & kEndMask), moving);
    const Lanes::Mask moveB = Lanes::both(Lanes::lanes(flags >> kEndBShift), moving);
    a.x = Lanes::addWhere(moveA, a.x, hx);
    a.y = Lanes::addWhere(moveA, a.y, hy);
    a.z = Lanes::addWhere(moveA, a.z, hz);
    b.x = Lanes::subWhere(moveB, b.x, hx);
    b.y = Lanes::subWhere(moveB, b.y, hy);
    b.z = Lanes::subWhere(moveB, b.z, hz);
}

// The particles at base + offsets[0 .. kWidth - 1].
[[gnu::always_inline]] inline Particles loadParticles(char* base, const std::uint32_t* offsets) {
    Particles p;
    loadXyz(RowsAt{base, offsets}, p.x, p.y, p.z);
    return p;
}

[[gnu::always_inline]] inline CellRow loadRow(char* base, const std::uint32_t* offsets) {
    return CellRow{loadParticles(base, offsets), loadParticles(base, offsets + Lanes::kWidth)};
}

[[gnu::always_inline]] inline void storeRow(char* base, const std::uint32_t* offsets,
                                            const CellRow& row) {
    storeXyz(RowsAt{base, offsets}, row.column.x, row.column.y, row.column.z);
    storeXyz(RowsAt{base, offsets + Lanes::kWidth}, row.partner.x, row.partner.y, row.partner.z);
}

} // namespace

void relaxGroups(const RelaxationGroups& groups, float* positions) {
    constexpr int kBlock = kVectorGroupsPerBlock;
    char* base = reinterpret_cast<char*>(positions);
    for (int block = 0; block < groups.groupCount; block += kBlock) {
        // The groups of a block share no movable particle: each stage runs for
        // all of them before the next, so their chains of latencies overlap.
        const std::uint32_t* offsetA[kBlock];
        const std::uint32_t* offsetB[kBlock];
        V a[kBlock][kRowsPerGroup];
        V b[kBlock][kRowsPerGroup];
        V dx[kBlock], dy[kBlock], dz[kBlock];
        for (int g = 0; g < kBlock; ++g) {
            const std::size_t first = static_cast<std::size_t>(block + g) * Lanes::kWidth;
            offsetA[g] = groups.offsetA + first;
            offsetB[g] = groups.offsetB + first;
            V d[kRowsPerGroup];
            for (int r = 0; r < kRowsPerGroup; ++r) {
                a[g][r] = Lanes::loadRows(RowsAt{base, offsetA[g]}, r);
                b[g][r] = Lanes::loadRows(RowsAt{base, offsetB[g]}, r);
                d[r] = Lanes::sub(b[g][r], a[g][r]);
            }
            rowsToXyz(d, dx[g], dy[g], dz[g]);
        }
        V current[kBlock];
        for (int g = 0; g < kBlock; ++g) {
            current[g] = length(dx[g], dy[g], dz[g]);
        }
        V k[kBlock];
        for (int g = 0; g < kBlock; ++g) {
            const std::size_t first = static_cast<std::size_t>(block + g) * Lanes::kWidth;
            k[g] = errorFraction(Lanes::load(groups.restLength + first), current[g]);
        }
        for (int g = 0; g < kBlock; ++g) {
            V h[kRowsPerGroup];
            xyzToRows(halfCorrection(dx[g], k[g]), halfCorrection(dy[g], k[g]),
                      halfCorrection(dz[g], k[g]), h);
            // Only an exact zero length is skipped; a NaN one moves.
            const std::uint32_t moving = Lanes::bits(Lanes::nonZero(current[g]));
            const std::uint32_t flags = groups.movable[block + g];
            const std::uint32_t moveA = flags & kEndMask & moving;
            const std::uint32_t moveB = (flags >> kEndBShift) & moving;
            for (int r = 0; r < kRowsPerGroup; ++r) {
                Lanes::storeRows(RowsAt{base, offsetA[g]}, r,
                                 Lanes::addWhere(Lanes::rowMask(moveA, r), a[g][r], h[r]));
            }
            for (int r = 0; r < kRowsPerGroup; ++r) {
                Lanes::storeRows(RowsAt{base, offsetB[g]}, r,
                                 Lanes::subWhere(Lanes::rowMask(moveB, r), b[g][r], h[r]));
            }
        }
    }
}

void relaxStreams(const RelaxationStreamSteps& steps, float* positions) {
    static_assert(kStreamSets == 2, "the step below runs two sets of lanes");
    constexpr std::size_t kWidth = Lanes::kWidth;
    // Per set and step: offsets, rest lengths and movable words.
    constexpr std::size_t kLoadBlock = kStreamColumns * kWidth;
    constexpr std::size_t kRestBlock = kStreamLinks * kWidth;
    constexpr std::size_t kLinks = kStreamLinks;
    char* base = reinterpret_cast<char*>(positions);
    // Both sets start on the leading block's spare rows, which hold zeros.
    const V zero = Lanes::set1(0.0f);
    const Particles none{zero, zero, zero};
    CellRow a{none, none};
    CellRow b{none, none};
    for (std::size_t step = 0; step < static_cast<std::size_t>(steps.stepCount); ++step) {
        const std::uint32_t* current = steps.loadOffset + step * kStreamSets * kLoadBlock;
        const std::uint32_t* next = current + kStreamSets * kLoadBlock;
        const float* rest = steps.restLength + step * kStreamSets * kRestBlock;
        const std::uint32_t* flags = steps.movable + step * kStreamSets * kLinks;
        CellRow an = loadRow(base, next);
        CellRow bn = loadRow(base, next + kLoadBlock);
        const auto restA = [rest](std::size_t link) { return Lanes::load(rest + link * kWidth); };
        const auto restB = [rest](std::size_t link) {
            return Lanes::load(rest + kRestBlock + link * kWidth);
        };
        // Across, down, diagonal, antidiagonal; the two sets alternate.
        relaxLink(a.column, a.partner, restA(0), flags[0]);
        relaxLink(b.column, b.partner, restB(0), flags[kLinks]);
        relaxLink(a.column, an.column, restA(1), flags[1]);
        relaxLink(b.column, bn.column, restB(1), flags[kLinks + 1]);
        relaxLink(a.column, an.partner, restA(2), flags[2]);
        relaxLink(b.column, bn.partner, restB(2), flags[kLinks + 2]);
        relaxLink(a.partner, an.column, restA(3), flags[3]);
        relaxLink(b.partner, bn.column, restB(3), flags[kLinks + 3]);
        storeRow(base, current, a);
        storeRow(base, current + kLoadBlock, b);
        a = an;
        b = bn;
    }
}

} // namespace VELDRUNE_RELAX_NAMESPACE

#pragma GCC diagnostic pop
