#pragma once

#include <cstdint>

// The relaxation's arithmetic floor on each instruction set (relax_floor.cpp).

// Independent groups the floor kernel keeps in flight: enough that the chain
// of one relaxation (its square root, then its division) hides behind the
// others, so the divider's throughput sets the pace. Measured on an AMD Zen 5
// processor (AVX-512): 4 groups ran 25 % slower than 6, and 6, 8 and 12 alike.
inline constexpr int kFloorGroups = 8;

// relaxFloor runs `rounds` rounds of one relaxation in each of kFloorGroups
// groups of lanes() lanes, every end movable when `flags` says so (a movable
// word, relaxation_kernels.h), and returns a value that depends on all of them.
// Call only the sets the processor supports.
namespace floor_sse2 {
int lanes();
float relaxFloor(long rounds, std::uint32_t flags);
} // namespace floor_sse2
namespace floor_avx2 {
int lanes();
float relaxFloor(long rounds, std::uint32_t flags);
} // namespace floor_avx2
namespace floor_avx512 {
int lanes();
float relaxFloor(long rounds, std::uint32_t flags);
} // namespace floor_avx512
