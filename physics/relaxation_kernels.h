#pragma once

#include <cstddef>
#include <cstdint>

// The kernels that run a relaxation schedule (relaxation_schedule.h) on a copy
// of the positions: one row per particle (vec3_rows.h), with one spare row
// after the last particle. Per relaxation, in exactly the plain order of
// operations: d = b - a per component; L = sqrt((dx * dx + dy * dy) + dz * dz);
// nothing moves when L == 0; k = 1 - rest / L, a true division; h = (d * k) *
// 0.5; a += h and b += -h for the movable ends.
//
// This header stays free of anything but plain data: the vector kernels are
// one source compiled once per instruction set with that set's compiler flags
// (relax_vector.cpp), and an inline function those objects emitted could be
// picked by the linker for the whole program.

// A movable word flags the ends that move, lane by lane: bit i for end A of
// lane i, bit kEndBShift + i for end B.
inline constexpr int kEndBShift = 16;
inline constexpr std::uint32_t kEndMask = (1u << kEndBShift) - 1u;

// Lane `lane`'s bits of a movable word.
inline std::uint32_t movableBits(bool movableA, bool movableB, std::size_t lane) {
    return ((movableA ? 1u : 0u) << lane) | ((movableB ? 1u : 0u) << (kEndBShift + lane));
}

// A schedule's arrays, as the kernels read them.
struct RelaxationGroups {
    // Relaxations per group; the vector kernels take only their own width.
    int lanes;
    int groupCount;
    // Per lane, byte offsets of the two ends' rows.
    const std::uint32_t* offsetA;
    const std::uint32_t* offsetB;
    const float* restLength;
    // Per group: a movable word.
    const std::uint32_t* movable;
};

// Per lane and step of a column-stream schedule: the particles loaded and
// stored (column c's, then column c + span's), and the links relaxed (across,
// down, diagonal, antidiagonal).
inline constexpr int kStreamColumns = 2;
inline constexpr int kStreamLinks = 4;

// A column-stream schedule's arrays (relaxation_streams.h), as the kernels read
// them; sets of the kernel's own width.
struct RelaxationStreamSteps {
    int stepCount;
    // stepCount + 1 blocks of byte offsets: the leading block, then one per step.
    const std::uint32_t* loadOffset;
    const float* restLength;
    const std::uint32_t* movable;
};

// Sets of lanes a stream kernel of `lanes` lanes runs side by side, so that
// their chains of latencies (each step's four relaxations depend on one
// another) overlap. Measured on an AMD Zen 5 processor: AVX2 (8 lanes) ran 8 %
// faster on four sets than on two, SSE2 (4 lanes) alike on both, though both
// spill some rows from their sixteen registers. AVX-512 (16 lanes) was 12 %
// slower on four (386 steps against 666), as the rows each step loads and
// stores, not the chains, set its pace once two sets run.
inline constexpr int kAvx2StreamLanes = 8;
inline constexpr int kAvx2StreamSets = 4;
inline constexpr int kOtherStreamSets = 2;
inline constexpr int kMaxStreamSets = kAvx2StreamSets;
inline constexpr int streamSets(int lanes) {
    return lanes == kAvx2StreamLanes ? kAvx2StreamSets : kOtherStreamSets;
}

// Groups a vector kernel interleaves: the schedule's groupsPerBlock for them.
// Measured on an AMD Zen 5 processor: blocks of 2 ran slower than single groups
// (their padding and register spills cost more than the overlap gave).
inline constexpr int kVectorGroupsPerBlock = 1;

// One lane at a time; any width and block.
void relaxGroupsScalar(const RelaxationGroups& groups, float* positions);

// The vector group kernels load each group's rows, take b - a as rows, transpose the
// differences into x, y and z vectors, compute every lane at once, transpose
// the corrections back and add them to the rows; a lane that must not move
// stores back the bits it loaded. The groups of a block run interleaved, stage
// by stage. SSE2 takes groups of 4 lanes, AVX2 of 8 and AVX-512 of 16, all in
// blocks of kVectorGroupsPerBlock. Call only kernels the processor supports.
//
// The stream kernels run a column-stream schedule of streamSets(width) sets of
// their width: each step loads every lane's next row, relaxes the four links of its
// cell lane by lane as x, y and z vectors, and stores its current row. The
// stored rows' fourth float is z.
namespace relax_sse2 {
void relaxGroups(const RelaxationGroups& groups, float* positions);
void relaxStreams(const RelaxationStreamSteps& steps, float* positions);
} // namespace relax_sse2
namespace relax_avx2 {
void relaxGroups(const RelaxationGroups& groups, float* positions);
void relaxStreams(const RelaxationStreamSteps& steps, float* positions);
} // namespace relax_avx2
namespace relax_avx512 {
void relaxGroups(const RelaxationGroups& groups, float* positions);
void relaxStreams(const RelaxationStreamSteps& steps, float* positions);
} // namespace relax_avx512
