#pragma once

// One relaxation per lane as x, y and z vectors, for sources compiled once per
// instruction set (simd_lanes.h says why everything here has internal
// linkage): the stream kernels (relax_vector.cpp) and the benchmark's floor
// kernel run this one body, so the floor times exactly the step's arithmetic.

#include <cstdint>

#include "physics/relaxation_kernels.h"
#include "physics/simd_lanes.h"

namespace {

// One particle per lane, as x, y and z vectors.
struct Particles {
    V x, y, z;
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

} // namespace
