// The arithmetic floor of the relaxation step: the step's own relaxation of one
// link per lane (physics/relax_link.h), on particles held in registers in
// independent groups, so that nothing but the arithmetic and the divider's
// throughput sets the pace. Compiled once per instruction set, like the kernels.

#include <cstddef>
#include <cstdint>

#include "bench/relax_floor.h"
#include "physics/relax_link.h"

#ifndef VELDRUNE_FLOOR_NAMESPACE
#error "VELDRUNE_FLOOR_NAMESPACE names the namespace of this instruction set's floor kernel"
#endif

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"

namespace VELDRUNE_FLOOR_NAMESPACE {

int lanes() {
    return Lanes::kWidth;
}

float relaxFloor(long rounds, std::uint32_t flags) {
    // Each group's two particles start apart from their rest length, so every
    // lane moves both ends; then they settle, which costs the same.
    constexpr float kRest = 0.7f;
    Particles a[kFloorGroups];
    Particles b[kFloorGroups];
    V rest[kFloorGroups];
#pragma GCC unroll kFloorGroups
    for (int g = 0; g < kFloorGroups; ++g) {
        const float spread = static_cast<float>(g) / static_cast<float>(kFloorGroups);
        a[g] = Particles{Lanes::set1(0.0f), Lanes::set1(spread), Lanes::set1(0.0f)};
        b[g] = Particles{Lanes::set1(1.0f), Lanes::set1(0.5f), Lanes::set1(0.25f)};
        rest[g] = Lanes::set1(kRest);
    }
    for (long round = 0; round < rounds; ++round) {
#pragma GCC unroll kFloorGroups
        for (int g = 0; g < kFloorGroups; ++g) {
            relaxLink(a[g], b[g], rest[g], flags);
        }
    }
    // One lane of every group, so that no group's work is dead.
    V sum = Lanes::set1(0.0f);
#pragma GCC unroll kFloorGroups
    for (int g = 0; g < kFloorGroups; ++g) {
        sum = Lanes::add(sum, Lanes::add(a[g].y, b[g].x));
    }
    return Lanes::first(sum);
}

} // namespace VELDRUNE_FLOOR_NAMESPACE

#pragma GCC diagnostic pop
