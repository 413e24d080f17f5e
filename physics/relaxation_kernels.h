#pragma once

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

// A schedule's arrays, as the kernels read them.
struct RelaxationGroups {
    // Relaxations per group; the vector kernels take only their own width.
    int lanes;
    int groupCount;
    // Per lane, byte offsets of the two ends' rows.
    const std::uint32_t* offsetA;
    const std::uint32_t* offsetB;
    const float* restLength;
    // Per group: bit i when end A of lane i is movable, bit 16 + i for end B.
    const std::uint32_t* movable;
};

// Groups a vector kernel interleaves: the schedule's groupsPerBlock for them.
// Measured on a Zen 4 processor: blocks of 2 ran slower than single groups
// (their padding and register spills cost more than the overlap gave).
inline constexpr int kVectorGroupsPerBlock = 1;

// One lane at a time; any width and block.
void relaxGroupsScalar(const RelaxationGroups& groups, float* positions);

// The vector kernels load each group's rows, take b - a as rows, transpose the
// differences into x, y and z vectors, compute every lane at once, transpose
// the corrections back and add them to the rows; a lane that must not move
// stores back the bits it loaded. The groups of a block run interleaved, stage
// by stage. SSE2 takes groups of 4 lanes, AVX2 of 8 and AVX-512 of 16, all in
// blocks of kVectorGroupsPerBlock. Call only kernels the processor supports.
namespace relax_sse2 {
void relaxGroups(const RelaxationGroups& groups, float* positions);
}
namespace relax_avx2 {
void relaxGroups(const RelaxationGroups& groups, float* positions);
}
namespace relax_avx512 {
void relaxGroups(const RelaxationGroups& groups, float* positions);
}
