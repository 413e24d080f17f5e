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

#include "physics/relax_link.h"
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

// What a lane holds of its stream: the current row's particles of column c and
// of column c + span.
struct CellRow {
    Particles column;
    Particles partner;
};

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
    constexpr std::size_t kSets = streamSets(Lanes::kWidth);
    constexpr std::size_t kWidth = Lanes::kWidth;
    // Per set and step: offsets, rest lengths and movable words.
    constexpr std::size_t kLoadBlock = kStreamColumns * kWidth;
    constexpr std::size_t kRestBlock = kStreamLinks * kWidth;
    constexpr std::size_t kLinks = kStreamLinks;
    char* base = reinterpret_cast<char*>(positions);
    // Every set starts on the leading block's spare rows, which hold zeros.
    const V zero = Lanes::set1(0.0f);
    const Particles none{zero, zero, zero};
    CellRow row[kSets];
#pragma GCC unroll kMaxStreamSets
    for (CellRow& r : row) {
        r = CellRow{none, none};
    }
    for (std::size_t step = 0; step < static_cast<std::size_t>(steps.stepCount); ++step) {
        const std::uint32_t* current = steps.loadOffset + step * kSets * kLoadBlock;
        const std::uint32_t* next = current + kSets * kLoadBlock;
        const float* rest = steps.restLength + step * kSets * kRestBlock;
        const std::uint32_t* flags = steps.movable + step * kSets * kLinks;
        CellRow below[kSets];
#pragma GCC unroll kMaxStreamSets
        for (std::size_t s = 0; s < kSets; ++s) {
            below[s] = loadRow(base, next + s * kLoadBlock);
        }
        const auto restOf = [rest](std::size_t s, std::size_t link) {
            return Lanes::load(rest + s * kRestBlock + link * kWidth);
        };
        // Across, down, diagonal, antidiagonal; the sets interleave link by
        // link, so that each link's chain overlaps the other sets'.
#pragma GCC unroll kMaxStreamSets
        for (std::size_t s = 0; s < kSets; ++s) {
            relaxLink(row[s].column, row[s].partner, restOf(s, 0), flags[s * kLinks]);
        }
#pragma GCC unroll kMaxStreamSets
        for (std::size_t s = 0; s < kSets; ++s) {
            relaxLink(row[s].column, below[s].column, restOf(s, 1), flags[s * kLinks + 1]);
        }
#pragma GCC unroll kMaxStreamSets
        for (std::size_t s = 0; s < kSets; ++s) {
            relaxLink(row[s].column, below[s].partner, restOf(s, 2), flags[s * kLinks + 2]);
        }
#pragma GCC unroll kMaxStreamSets
        for (std::size_t s = 0; s < kSets; ++s) {
            relaxLink(row[s].partner, below[s].column, restOf(s, 3), flags[s * kLinks + 3]);
        }
#pragma GCC unroll kMaxStreamSets
        for (std::size_t s = 0; s < kSets; ++s) {
            storeRow(base, current + s * kLoadBlock, row[s]);
            row[s] = below[s];
        }
    }
}

} // namespace VELDRUNE_RELAX_NAMESPACE

#pragma GCC diagnostic pop
