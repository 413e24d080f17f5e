#include "physics/simd_path.h"

#include <cstring>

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

// Asked afresh each time: the processor's answer never changes, and asking
// costs a few instructions next to building a cloth.
SimdPath fastestSimdPath() {
    SimdPath best = SimdPath::Scalar;
    for (SimdPath path : kAllSimdPaths) {
        if (simdPathSupported(path)) {
            best = path;
        }
    }
    return best;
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

namespace {

// Set once at start, before any cloth exists; read by every new cloth.
bool chosen = false;
SimdPath chosenPath = SimdPath::Scalar;

} // namespace

SimdPath defaultSimdPath() {
    return chosen ? chosenPath : fastestSimdPath();
}

std::string chooseSimdPath(const char* value, bool (*supported)(SimdPath)) {
    if (value == nullptr || *value == '\0') {
        return "";
    }
    const std::string variable = std::string(kSimdPathVariable) + "=" + value;
    for (const SimdPathValue& named : kSimdPathValues) {
        if (std::strcmp(value, named.value) == 0) {
            if (!supported(named.path)) {
                return variable + ": this processor cannot run the " + named.value + " path";
            }
            chosen = true;
            chosenPath = named.path;
            return "";
        }
    }
    return variable + ": unknown path; use plain, sse2, avx2 or avx512";
}
