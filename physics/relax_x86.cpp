// The vector kernels: one body over the lane-width wrapper (simd_lanes.h),
// compiled once per instruction set through a target attribute, so the rest of
// the program stays baseline x86-64 and the choice is made at run time.

#include "physics/relaxation_kernels.h"

#if defined(__x86_64__)

#include "physics/simd_lanes.h"

namespace {

using namespace simdlanes;

// Lane i of a mask word: bit i (end A) or bit 16 + i (end B).
constexpr int kEndBShift = 16;

} // namespace

// A target attribute cannot depend on a template argument, so the body is a
// macro: NAME is the kernel, L its lane type, TARGET its instruction set.
#define VELDRUNE_RELAX_KERNEL(NAME, L, TARGET)                                                     \
    TARGET void NAME(const RelaxationSchedule& schedule, float* positions) {                       \
        using V = L::V;                                                                            \
        using Mask = L::Mask;                                                                      \
        const V one = L::set1(1.0f);                                                               \
        const V half = L::set1(0.5f);                                                              \
        for (int group = 0; group < schedule.groupCount; ++group) {                                \
            const std::uint16_t* ia = schedule.particleA.data() + group * L::kWidth;               \
            const std::uint16_t* ib = schedule.particleB.data() + group * L::kWidth;               \
            V ax, ay, az, bx, by, bz;                                                              \
            L::loadXyz(positions, ia, ax, ay, az);                                                 \
            L::loadXyz(positions, ib, bx, by, bz);                                                 \
            const V dx = L::sub(bx, ax);                                                           \
            const V dy = L::sub(by, ay);                                                           \
            const V dz = L::sub(bz, az);                                                           \
            const V squared = L::add(L::add(L::mul(dx, dx), L::mul(dy, dy)), L::mul(dz, dz));      \
            const V current = L::sqrt(squared);                                                    \
            const V rest = L::load(schedule.restLength.data() + group * L::kWidth);                \
            const V k = L::sub(one, L::div(rest, current));                                        \
            const V hx = L::mul(L::mul(dx, k), half);                                              \
            const V hy = L::mul(L::mul(dy, k), half);                                              \
            const V hz = L::mul(L::mul(dz, k), half);                                              \
            /* Only an exact zero length is skipped; a NaN one moves. */                           \
            const Mask moving = L::nonZero(current);                                               \
            const std::uint32_t flags = schedule.movable[static_cast<std::size_t>(group)];         \
            const Mask moveA = L::both(moving, L::flagged(flags));                                 \
            const Mask moveB = L::both(moving, L::flagged(flags >> kEndBShift));                   \
            L::storeXyz(positions, ia, L::addWhere(moveA, ax, hx), L::addWhere(moveA, ay, hy),     \
                        L::addWhere(moveA, az, hz));                                               \
            L::storeXyz(positions, ib, L::subWhere(moveB, bx, hx), L::subWhere(moveB, by, hy),     \
                        L::subWhere(moveB, bz, hz));                                               \
        }                                                                                          \
    }

VELDRUNE_RELAX_KERNEL(relaxScheduleSse2, Lanes4, )
VELDRUNE_RELAX_KERNEL(relaxScheduleAvx2, Lanes8, __attribute__((target("avx2"))))
// The AVX-512 members inlined here raise the same false positive as in simd_lanes.h.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
VELDRUNE_RELAX_KERNEL(relaxScheduleAvx512, Lanes16, __attribute__((target("avx512f"))))
#pragma GCC diagnostic pop

#undef VELDRUNE_RELAX_KERNEL

#else

// Other processors run the scalar kernel; these are never selected there.
void relaxScheduleSse2(const RelaxationSchedule& schedule, float* positions) {
    relaxScheduleScalar(schedule, positions);
}
void relaxScheduleAvx2(const RelaxationSchedule& schedule, float* positions) {
    relaxScheduleScalar(schedule, positions);
}
void relaxScheduleAvx512(const RelaxationSchedule& schedule, float* positions) {
    relaxScheduleScalar(schedule, positions);
}

#endif
