// The vector kernels. Each is compiled for its own instruction set through a
// target attribute, so the rest of the program stays baseline x86-64 and the
// choice is made at run time.

#include "physics/relaxation_kernels.h"

#if defined(__x86_64__)

#include <immintrin.h>

namespace {

// Lane i of a mask word: bit i (end A) or bit 16 + i (end B).
constexpr int kEndBShift = 16;

}  // namespace

void relaxScheduleSse2(const RelaxationSchedule& schedule, float* x, float* y, float* z) {
    constexpr int kLanes = 4;
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 zero = _mm_setzero_ps();
    const __m128i laneBits = _mm_setr_epi32(1, 2, 4, 8);
    const std::uint16_t* indexA = schedule.particleA.data();
    const std::uint16_t* indexB = schedule.particleB.data();
    const float* rest = schedule.restLength.data();
    alignas(16) float out[6][kLanes];
    for (int group = 0; group < schedule.groupCount; ++group) {
        const std::uint16_t* ia = indexA + group * kLanes;
        const std::uint16_t* ib = indexB + group * kLanes;
        const __m128 ax = _mm_setr_ps(x[ia[0]], x[ia[1]], x[ia[2]], x[ia[3]]);
        const __m128 ay = _mm_setr_ps(y[ia[0]], y[ia[1]], y[ia[2]], y[ia[3]]);
        const __m128 az = _mm_setr_ps(z[ia[0]], z[ia[1]], z[ia[2]], z[ia[3]]);
        const __m128 bx = _mm_setr_ps(x[ib[0]], x[ib[1]], x[ib[2]], x[ib[3]]);
        const __m128 by = _mm_setr_ps(y[ib[0]], y[ib[1]], y[ib[2]], y[ib[3]]);
        const __m128 bz = _mm_setr_ps(z[ib[0]], z[ib[1]], z[ib[2]], z[ib[3]]);
        const __m128 dx = _mm_sub_ps(bx, ax);
        const __m128 dy = _mm_sub_ps(by, ay);
        const __m128 dz = _mm_sub_ps(bz, az);
        const __m128 squared =
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
        const __m128 current = _mm_sqrt_ps(squared);
        const __m128 k = _mm_sub_ps(one, _mm_div_ps(_mm_loadu_ps(rest + group * kLanes), current));
        const __m128 hx = _mm_mul_ps(_mm_mul_ps(dx, k), half);
        const __m128 hy = _mm_mul_ps(_mm_mul_ps(dy, k), half);
        const __m128 hz = _mm_mul_ps(_mm_mul_ps(dz, k), half);
        // cmpneq is true for NaN too: only an exact zero length is skipped.
        const __m128 moving = _mm_cmpneq_ps(current, zero);
        const auto flags = static_cast<int>(schedule.movable[static_cast<std::size_t>(group)]);
        const __m128 moveA = _mm_and_ps(
            moving, _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(flags), laneBits), laneBits)));
        const __m128i bitsB = _mm_set1_epi32(flags >> kEndBShift);
        const __m128 moveB =
            _mm_and_ps(moving, _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(bitsB, laneBits), laneBits)));
        // Lanes that do not move store back the bits they loaded.
        auto select = [](__m128 mask, __m128 moved, __m128 kept) {
            return _mm_or_ps(_mm_and_ps(mask, moved), _mm_andnot_ps(mask, kept));
        };
        _mm_store_ps(out[0], select(moveA, _mm_add_ps(ax, hx), ax));
        _mm_store_ps(out[1], select(moveA, _mm_add_ps(ay, hy), ay));
        _mm_store_ps(out[2], select(moveA, _mm_add_ps(az, hz), az));
        _mm_store_ps(out[3], select(moveB, _mm_sub_ps(bx, hx), bx));
        _mm_store_ps(out[4], select(moveB, _mm_sub_ps(by, hy), by));
        _mm_store_ps(out[5], select(moveB, _mm_sub_ps(bz, hz), bz));
        for (int lane = 0; lane < kLanes; ++lane) {
            x[ia[lane]] = out[0][lane];
            y[ia[lane]] = out[1][lane];
            z[ia[lane]] = out[2][lane];
            x[ib[lane]] = out[3][lane];
            y[ib[lane]] = out[4][lane];
            z[ib[lane]] = out[5][lane];
        }
    }
}

__attribute__((target("avx2"))) void relaxScheduleAvx2(const RelaxationSchedule& schedule, float* x, float* y,
                                                       float* z) {
    constexpr int kLanes = 8;
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 half = _mm256_set1_ps(0.5f);
    const __m256 zero = _mm256_setzero_ps();
    const __m256i laneBits = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
    const std::uint16_t* indexA = schedule.particleA.data();
    const std::uint16_t* indexB = schedule.particleB.data();
    const float* rest = schedule.restLength.data();
    alignas(32) float out[6][kLanes];
    for (int group = 0; group < schedule.groupCount; ++group) {
        const std::uint16_t* ia = indexA + group * kLanes;
        const std::uint16_t* ib = indexB + group * kLanes;
        const __m256i va = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ia)));
        const __m256i vb = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ib)));
        const __m256 ax = _mm256_i32gather_ps(x, va, 4);
        const __m256 ay = _mm256_i32gather_ps(y, va, 4);
        const __m256 az = _mm256_i32gather_ps(z, va, 4);
        const __m256 bx = _mm256_i32gather_ps(x, vb, 4);
        const __m256 by = _mm256_i32gather_ps(y, vb, 4);
        const __m256 bz = _mm256_i32gather_ps(z, vb, 4);
        const __m256 dx = _mm256_sub_ps(bx, ax);
        const __m256 dy = _mm256_sub_ps(by, ay);
        const __m256 dz = _mm256_sub_ps(bz, az);
        const __m256 squared = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_mul_ps(dy, dy)),
                                             _mm256_mul_ps(dz, dz));
        const __m256 current = _mm256_sqrt_ps(squared);
        const __m256 k = _mm256_sub_ps(one, _mm256_div_ps(_mm256_loadu_ps(rest + group * kLanes), current));
        const __m256 hx = _mm256_mul_ps(_mm256_mul_ps(dx, k), half);
        const __m256 hy = _mm256_mul_ps(_mm256_mul_ps(dy, k), half);
        const __m256 hz = _mm256_mul_ps(_mm256_mul_ps(dz, k), half);
        const __m256 moving = _mm256_cmp_ps(current, zero, _CMP_NEQ_UQ);
        const auto flags = static_cast<int>(schedule.movable[static_cast<std::size_t>(group)]);
        const __m256 moveA = _mm256_and_ps(
            moving, _mm256_castsi256_ps(
                        _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32(flags), laneBits), laneBits)));
        const __m256i bitsB = _mm256_set1_epi32(flags >> kEndBShift);
        const __m256 moveB = _mm256_and_ps(
            moving, _mm256_castsi256_ps(_mm256_cmpeq_epi32(_mm256_and_si256(bitsB, laneBits), laneBits)));
        _mm256_store_ps(out[0], _mm256_blendv_ps(ax, _mm256_add_ps(ax, hx), moveA));
        _mm256_store_ps(out[1], _mm256_blendv_ps(ay, _mm256_add_ps(ay, hy), moveA));
        _mm256_store_ps(out[2], _mm256_blendv_ps(az, _mm256_add_ps(az, hz), moveA));
        _mm256_store_ps(out[3], _mm256_blendv_ps(bx, _mm256_sub_ps(bx, hx), moveB));
        _mm256_store_ps(out[4], _mm256_blendv_ps(by, _mm256_sub_ps(by, hy), moveB));
        _mm256_store_ps(out[5], _mm256_blendv_ps(bz, _mm256_sub_ps(bz, hz), moveB));
        for (int lane = 0; lane < kLanes; ++lane) {
            x[ia[lane]] = out[0][lane];
            y[ia[lane]] = out[1][lane];
            z[ia[lane]] = out[2][lane];
            x[ib[lane]] = out[3][lane];
            y[ib[lane]] = out[4][lane];
            z[ib[lane]] = out[5][lane];
        }
    }
}

// GCC 12's AVX-512 intrinsics pass an undefined source vector to their
// unmasked builtins, which -Wmaybe-uninitialized reports as a false positive.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
__attribute__((target("avx512f"))) void relaxScheduleAvx512(const RelaxationSchedule& schedule, float* x,
                                                            float* y, float* z) {
    constexpr int kLanes = 16;
    const __m512 one = _mm512_set1_ps(1.0f);
    const __m512 half = _mm512_set1_ps(0.5f);
    const __m512 zero = _mm512_setzero_ps();
    const std::uint16_t* indexA = schedule.particleA.data();
    const std::uint16_t* indexB = schedule.particleB.data();
    const float* rest = schedule.restLength.data();
    for (int group = 0; group < schedule.groupCount; ++group) {
        const __m512i va =
            _mm512_cvtepu16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(indexA + group * kLanes)));
        const __m512i vb =
            _mm512_cvtepu16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(indexB + group * kLanes)));
        const __m512 ax = _mm512_i32gather_ps(va, x, 4);
        const __m512 ay = _mm512_i32gather_ps(va, y, 4);
        const __m512 az = _mm512_i32gather_ps(va, z, 4);
        const __m512 bx = _mm512_i32gather_ps(vb, x, 4);
        const __m512 by = _mm512_i32gather_ps(vb, y, 4);
        const __m512 bz = _mm512_i32gather_ps(vb, z, 4);
        const __m512 dx = _mm512_sub_ps(bx, ax);
        const __m512 dy = _mm512_sub_ps(by, ay);
        const __m512 dz = _mm512_sub_ps(bz, az);
        const __m512 squared = _mm512_add_ps(_mm512_add_ps(_mm512_mul_ps(dx, dx), _mm512_mul_ps(dy, dy)),
                                             _mm512_mul_ps(dz, dz));
        const __m512 current = _mm512_sqrt_ps(squared);
        const __m512 k = _mm512_sub_ps(one, _mm512_div_ps(_mm512_loadu_ps(rest + group * kLanes), current));
        const __m512 hx = _mm512_mul_ps(_mm512_mul_ps(dx, k), half);
        const __m512 hy = _mm512_mul_ps(_mm512_mul_ps(dy, k), half);
        const __m512 hz = _mm512_mul_ps(_mm512_mul_ps(dz, k), half);
        const __mmask16 moving = _mm512_cmp_ps_mask(current, zero, _CMP_NEQ_UQ);
        const std::uint32_t flags = schedule.movable[static_cast<std::size_t>(group)];
        // Masked scatters: lanes that do not move are not written at all.
        const auto moveA = static_cast<__mmask16>(moving & flags);
        const auto moveB = static_cast<__mmask16>(moving & (flags >> kEndBShift));
        _mm512_mask_i32scatter_ps(x, moveA, va, _mm512_add_ps(ax, hx), 4);
        _mm512_mask_i32scatter_ps(y, moveA, va, _mm512_add_ps(ay, hy), 4);
        _mm512_mask_i32scatter_ps(z, moveA, va, _mm512_add_ps(az, hz), 4);
        _mm512_mask_i32scatter_ps(x, moveB, vb, _mm512_sub_ps(bx, hx), 4);
        _mm512_mask_i32scatter_ps(y, moveB, vb, _mm512_sub_ps(by, hy), 4);
        _mm512_mask_i32scatter_ps(z, moveB, vb, _mm512_sub_ps(bz, hz), 4);
    }
}
#pragma GCC diagnostic pop

#else

// Other processors run the scalar kernel; these are never selected there.
void relaxScheduleSse2(const RelaxationSchedule& schedule, float* x, float* y, float* z) {
    relaxScheduleScalar(schedule, x, y, z);
}
void relaxScheduleAvx2(const RelaxationSchedule& schedule, float* x, float* y, float* z) {
    relaxScheduleScalar(schedule, x, y, z);
}
void relaxScheduleAvx512(const RelaxationSchedule& schedule, float* x, float* y, float* z) {
    relaxScheduleScalar(schedule, x, y, z);
}

#endif
