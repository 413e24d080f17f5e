// The vector kernels. Each is compiled for its own instruction set through a
// target attribute, so the rest of the program stays baseline x86-64 and the
// choice is made at run time.

#include "physics/relaxation_kernels.h"

#if defined(__x86_64__)

#include "physics/simd_rows.h"

namespace {

using namespace simdrows;

// Lane i of a mask word: bit i (end A) or bit 16 + i (end B).
constexpr int kEndBShift = 16;

} // namespace

void relaxScheduleSse2(const RelaxationSchedule& schedule, float* positions) {
    constexpr int kLanes = 4;
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 zero = _mm_setzero_ps();
    const __m128i laneBits = _mm_setr_epi32(1, 2, 4, 8);
    auto select = [](__m128 mask, __m128 moved, __m128 kept) {
        return _mm_or_ps(_mm_and_ps(mask, moved), _mm_andnot_ps(mask, kept));
    };
    for (int group = 0; group < schedule.groupCount; ++group) {
        const std::uint16_t* ia = schedule.particleA.data() + group * kLanes;
        const std::uint16_t* ib = schedule.particleB.data() + group * kLanes;
        __m128 ax, ay, az, bx, by, bz;
        rowsToXyz(loadRow4(positions, ia, 0), loadRow4(positions, ia, 1),
                  loadRow4(positions, ia, 2), loadRow4(positions, ia, 3), ax, ay, az);
        rowsToXyz(loadRow4(positions, ib, 0), loadRow4(positions, ib, 1),
                  loadRow4(positions, ib, 2), loadRow4(positions, ib, 3), bx, by, bz);
        const __m128 dx = _mm_sub_ps(bx, ax);
        const __m128 dy = _mm_sub_ps(by, ay);
        const __m128 dz = _mm_sub_ps(bz, az);
        const __m128 squared =
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
        const __m128 current = _mm_sqrt_ps(squared);
        const __m128 rest = _mm_loadu_ps(schedule.restLength.data() + group * kLanes);
        const __m128 k = _mm_sub_ps(one, _mm_div_ps(rest, current));
        const __m128 hx = _mm_mul_ps(_mm_mul_ps(dx, k), half);
        const __m128 hy = _mm_mul_ps(_mm_mul_ps(dy, k), half);
        const __m128 hz = _mm_mul_ps(_mm_mul_ps(dz, k), half);
        // cmpneq is true for NaN too: only an exact zero length is skipped.
        const __m128 moving = _mm_cmpneq_ps(current, zero);
        const auto flags = static_cast<int>(schedule.movable[static_cast<std::size_t>(group)]);
        const __m128i bitsA = _mm_set1_epi32(flags);
        const __m128i bitsB = _mm_set1_epi32(flags >> kEndBShift);
        const __m128 moveA = _mm_and_ps(
            moving, _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(bitsA, laneBits), laneBits)));
        const __m128 moveB = _mm_and_ps(
            moving, _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(bitsB, laneBits), laneBits)));
        __m128 r0, r1, r2, r3;
        xyzToRows(select(moveA, _mm_add_ps(ax, hx), ax), select(moveA, _mm_add_ps(ay, hy), ay),
                  select(moveA, _mm_add_ps(az, hz), az), r0, r1, r2, r3);
        storeRow4(positions, ia, 0, r0);
        storeRow4(positions, ia, 1, r1);
        storeRow4(positions, ia, 2, r2);
        storeRow4(positions, ia, 3, r3);
        xyzToRows(select(moveB, _mm_sub_ps(bx, hx), bx), select(moveB, _mm_sub_ps(by, hy), by),
                  select(moveB, _mm_sub_ps(bz, hz), bz), r0, r1, r2, r3);
        storeRow4(positions, ib, 0, r0);
        storeRow4(positions, ib, 1, r1);
        storeRow4(positions, ib, 2, r2);
        storeRow4(positions, ib, 3, r3);
    }
}

__attribute__((target("avx2"))) void relaxScheduleAvx2(const RelaxationSchedule& schedule,
                                                       float* positions) {
    constexpr int kLanes = 8;
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 half = _mm256_set1_ps(0.5f);
    const __m256 zero = _mm256_setzero_ps();
    const __m256i laneBits = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
    for (int group = 0; group < schedule.groupCount; ++group) {
        const std::uint16_t* ia = schedule.particleA.data() + group * kLanes;
        const std::uint16_t* ib = schedule.particleB.data() + group * kLanes;
        __m256 ax, ay, az, bx, by, bz;
        rowsToXyz(loadRow8(positions, ia, 0), loadRow8(positions, ia, 1),
                  loadRow8(positions, ia, 2), loadRow8(positions, ia, 3), ax, ay, az);
        rowsToXyz(loadRow8(positions, ib, 0), loadRow8(positions, ib, 1),
                  loadRow8(positions, ib, 2), loadRow8(positions, ib, 3), bx, by, bz);
        const __m256 dx = _mm256_sub_ps(bx, ax);
        const __m256 dy = _mm256_sub_ps(by, ay);
        const __m256 dz = _mm256_sub_ps(bz, az);
        const __m256 squared = _mm256_add_ps(
            _mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_mul_ps(dy, dy)), _mm256_mul_ps(dz, dz));
        const __m256 current = _mm256_sqrt_ps(squared);
        const __m256 rest = _mm256_loadu_ps(schedule.restLength.data() + group * kLanes);
        const __m256 k = _mm256_sub_ps(one, _mm256_div_ps(rest, current));
        const __m256 hx = _mm256_mul_ps(_mm256_mul_ps(dx, k), half);
        const __m256 hy = _mm256_mul_ps(_mm256_mul_ps(dy, k), half);
        const __m256 hz = _mm256_mul_ps(_mm256_mul_ps(dz, k), half);
        const __m256 moving = _mm256_cmp_ps(current, zero, _CMP_NEQ_UQ);
        const auto flags = static_cast<int>(schedule.movable[static_cast<std::size_t>(group)]);
        const __m256i bitsA = _mm256_set1_epi32(flags);
        const __m256i bitsB = _mm256_set1_epi32(flags >> kEndBShift);
        const __m256 moveA = _mm256_and_ps(
            moving,
            _mm256_castsi256_ps(_mm256_cmpeq_epi32(_mm256_and_si256(bitsA, laneBits), laneBits)));
        const __m256 moveB = _mm256_and_ps(
            moving,
            _mm256_castsi256_ps(_mm256_cmpeq_epi32(_mm256_and_si256(bitsB, laneBits), laneBits)));
        __m256 r0, r1, r2, r3;
        xyzToRows(_mm256_blendv_ps(ax, _mm256_add_ps(ax, hx), moveA),
                  _mm256_blendv_ps(ay, _mm256_add_ps(ay, hy), moveA),
                  _mm256_blendv_ps(az, _mm256_add_ps(az, hz), moveA), r0, r1, r2, r3);
        storeRow8(positions, ia, 0, r0);
        storeRow8(positions, ia, 1, r1);
        storeRow8(positions, ia, 2, r2);
        storeRow8(positions, ia, 3, r3);
        xyzToRows(_mm256_blendv_ps(bx, _mm256_sub_ps(bx, hx), moveB),
                  _mm256_blendv_ps(by, _mm256_sub_ps(by, hy), moveB),
                  _mm256_blendv_ps(bz, _mm256_sub_ps(bz, hz), moveB), r0, r1, r2, r3);
        storeRow8(positions, ib, 0, r0);
        storeRow8(positions, ib, 1, r1);
        storeRow8(positions, ib, 2, r2);
        storeRow8(positions, ib, 3, r3);
    }
}

// GCC 12's AVX-512 intrinsics pass an undefined source vector to their
// unmasked builtins, which -Wmaybe-uninitialized reports as a false positive.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

__attribute__((target("avx512f"))) void relaxScheduleAvx512(const RelaxationSchedule& schedule,
                                                            float* positions) {
    constexpr int kLanes = 16;
    const __m512 one = _mm512_set1_ps(1.0f);
    const __m512 half = _mm512_set1_ps(0.5f);
    const __m512 zero = _mm512_setzero_ps();
    for (int group = 0; group < schedule.groupCount; ++group) {
        const std::uint16_t* ia = schedule.particleA.data() + group * kLanes;
        const std::uint16_t* ib = schedule.particleB.data() + group * kLanes;
        __m512 ax, ay, az, bx, by, bz;
        rowsToXyz(loadRow16(positions, ia, 0), loadRow16(positions, ia, 1),
                  loadRow16(positions, ia, 2), loadRow16(positions, ia, 3), ax, ay, az);
        rowsToXyz(loadRow16(positions, ib, 0), loadRow16(positions, ib, 1),
                  loadRow16(positions, ib, 2), loadRow16(positions, ib, 3), bx, by, bz);
        const __m512 dx = _mm512_sub_ps(bx, ax);
        const __m512 dy = _mm512_sub_ps(by, ay);
        const __m512 dz = _mm512_sub_ps(bz, az);
        const __m512 squared = _mm512_add_ps(
            _mm512_add_ps(_mm512_mul_ps(dx, dx), _mm512_mul_ps(dy, dy)), _mm512_mul_ps(dz, dz));
        const __m512 current = _mm512_sqrt_ps(squared);
        const __m512 rest = _mm512_loadu_ps(schedule.restLength.data() + group * kLanes);
        const __m512 k = _mm512_sub_ps(one, _mm512_div_ps(rest, current));
        const __m512 hx = _mm512_mul_ps(_mm512_mul_ps(dx, k), half);
        const __m512 hy = _mm512_mul_ps(_mm512_mul_ps(dy, k), half);
        const __m512 hz = _mm512_mul_ps(_mm512_mul_ps(dz, k), half);
        const __mmask16 moving = _mm512_cmp_ps_mask(current, zero, _CMP_NEQ_UQ);
        const std::uint32_t flags = schedule.movable[static_cast<std::size_t>(group)];
        const auto moveA = static_cast<__mmask16>(moving & flags);
        const auto moveB = static_cast<__mmask16>(moving & (flags >> kEndBShift));
        __m512 r0, r1, r2, r3;
        xyzToRows(_mm512_mask_add_ps(ax, moveA, ax, hx), _mm512_mask_add_ps(ay, moveA, ay, hy),
                  _mm512_mask_add_ps(az, moveA, az, hz), r0, r1, r2, r3);
        storeRow16(positions, ia, 0, r0);
        storeRow16(positions, ia, 1, r1);
        storeRow16(positions, ia, 2, r2);
        storeRow16(positions, ia, 3, r3);
        xyzToRows(_mm512_mask_sub_ps(bx, moveB, bx, hx), _mm512_mask_sub_ps(by, moveB, by, hy),
                  _mm512_mask_sub_ps(bz, moveB, bz, hz), r0, r1, r2, r3);
        storeRow16(positions, ib, 0, r0);
        storeRow16(positions, ib, 1, r1);
        storeRow16(positions, ib, 2, r2);
        storeRow16(positions, ib, 3, r3);
    }
}
#pragma GCC diagnostic pop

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
