// The vector relaxation kernel, written once over the lane-width wrapper
// (simd_lanes.h) and compiled once per instruction set: the build makes one
// object of this file for each, with that set's compiler flags and
// VELDRUNE_RELAX_NAMESPACE naming the namespace its kernel lands in
// (relaxation_kernels.h).
//
// A group loads its ends as four row vectors per end. The differences b - a
// are taken as rows, then transposed into x, y and z vectors; the corrections
// are transposed back into rows and added to the loaded rows, where masks keep
// the bits of every lane that must not move and of the unused fourth float.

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

// Lane i of a group's movable word: bit i for end A, bit 16 + i for end B.
constexpr int kEndBShift = 16;
constexpr std::uint32_t kEndMask = 0xffff;

// The rows a group's offsets name: lane i's row is `offsets[i]` bytes into `base`.
struct RowsAt {
    char* base;
    const std::uint32_t* offsets;
    float* operator()(int lane) const { return reinterpret_cast<float*>(base + offsets[lane]); }
};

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
            V h[kRowsPerGroup];
            xyzToRows(Lanes::mul(Lanes::mul(dx[g], k[g]), half),
                      Lanes::mul(Lanes::mul(dy[g], k[g]), half),
                      Lanes::mul(Lanes::mul(dz[g], k[g]), half), h);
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

} // namespace VELDRUNE_RELAX_NAMESPACE

#pragma GCC diagnostic pop
