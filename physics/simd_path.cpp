#include "physics/simd_path.h"

bool simdPathSupported(SimdPath path) {
#if defined(__x86_64__)
    // Cheap to repeat; needed when asked before the runtime's own constructors
    // have run (a cloth built during static initialisation).
    __builtin_cpu_init();
#endif
    switch (path) {
    case SimdPath::Scalar:
        return true;
#if defined(__x86_64__)
    case SimdPath::Sse2:
        return true;
    case SimdPath::Avx2:
        return __builtin_cpu_supports("avx2");
    case SimdPath::Avx512:
        return __builtin_cpu_supports("avx512f");
#else
    default:
        return false;
#endif
    }
    return false;
}

SimdPath fastestSimdPath() {
    static const SimdPath fastest = [] {
        SimdPath best = SimdPath::Scalar;
        for (SimdPath path : kAllSimdPaths) {
            if (simdPathSupported(path)) {
                best = path;
            }
        }
        return best;
    }();
    return fastest;
}

const char* simdPathName(SimdPath path) {
    switch (path) {
    case SimdPath::Scalar:
        return "scalar";
    case SimdPath::Sse2:
        return "sse2";
    case SimdPath::Avx2:
        return "avx2";
    case SimdPath::Avx512:
        return "avx512";
    }
    return "unknown";
}
