#pragma once

// The lane types the DXT colour fit is written over: one block a lane, every
// lane the same single-precision operations in the same order, so a block
// gives the same bytes whichever lane type compresses it. (The physics lane
// wrapper holds 3-vectors in rows and has no minimum, maximum or truncation;
// a block's fit needs all three, on plain lanes.)

#include <algorithm>
#include <climits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dxt {

// As the x86-64 instruction that C's float-to-int cast compiles to: a NaN or
// a value outside int's range gives INT_MIN.
inline int truncateToInt(float value) {
    constexpr float kTwoTo31 = 2147483648.0f;
    if (value >= -kTwoTo31 && value < kTwoTo31) {
        return static_cast<int>(value);
    }
    return INT_MIN;
}

// One block.
struct OneLane {
    using V = float;
    using I = int;
    static constexpr int kWidth = 1;
    static V set1(float a) { return a; }
    // kWidth floats, one a lane.
    static V load(const float* p) { return *p; }
    static void store(int* p, I v) { *p = v; }
    static V add(V a, V b) { return a + b; }
    static V sub(V a, V b) { return a - b; }
    static V mul(V a, V b) { return a * b; }
    static V div(V a, V b) { return a / b; }
    // "a < b ? a : b": b when either is NaN.
    static V min(V a, V b) { return a < b ? a : b; }
    static V max(V a, V b) { return a > b ? a : b; }
    static I truncate(V a) { return truncateToInt(a); }
};

#if defined(__SSE2__)
// Four blocks. Packed minimum and maximum pick as OneLane's do, and packed
// truncation gives INT_MIN for NaN and out-of-range values.
struct FourLanes {
    using V = __m128;
    using I = __m128i;
    static constexpr int kWidth = 4;
    static V set1(float a) { return _mm_set1_ps(a); }
    static V load(const float* p) { return _mm_loadu_ps(p); }
    static void store(int* p, I v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    static V add(V a, V b) { return _mm_add_ps(a, b); }
    static V sub(V a, V b) { return _mm_sub_ps(a, b); }
    static V mul(V a, V b) { return _mm_mul_ps(a, b); }
    static V div(V a, V b) { return _mm_div_ps(a, b); }
    static V min(V a, V b) { return _mm_min_ps(a, b); }
    static V max(V a, V b) { return _mm_max_ps(a, b); }
    static I truncate(V a) { return _mm_cvttps_epi32(a); }
};
using WideLanes = FourLanes;
#else
using WideLanes = OneLane;
#endif

} // namespace dxt
