#pragma once

#include <string>

// Instruction sets the fast physics can run on. Every path gives the same bits:
// the vector square roots and divisions are correctly rounded like the scalar
// ones, and no path fuses a multiply with an add.
enum class SimdPath { Scalar, Sse2, Avx2, Avx512 };

inline constexpr SimdPath kAllSimdPaths[] = {SimdPath::Scalar, SimdPath::Sse2, SimdPath::Avx2,
                                             SimdPath::Avx512};

// Whether this processor (and this build) can run the path. Scalar always can.
bool simdPathSupported(SimdPath path);
// The widest supported path, asked of the processor at run time.
SimdPath fastestSimdPath();
const char* simdPathName(SimdPath path);

// The path new cloths step, wind and normalise on: fastestSimdPath() unless
// chooseSimdPath picked another.
SimdPath defaultSimdPath();

// The environment variable that picks the path, and the values it takes:
// "plain" (no vector instructions), "sse2", "avx2", "avx512".
inline constexpr const char* kSimdPathVariable = "VELDRUNE_SIMD";
struct SimdPathValue {
    const char* value;
    SimdPath path;
};
inline constexpr SimdPathValue kSimdPathValues[] = {
    {"plain", SimdPath::Scalar},
    {"sse2", SimdPath::Sse2},
    {"avx2", SimdPath::Avx2},
    {"avx512", SimdPath::Avx512},
};

// Makes `value` (of kSimdPathVariable, null when unset) the default path.
// Unset or empty keeps the fastest. Returns "" on success; for a value that
// names no path, or a path `supported` says this processor lacks, the default
// is left as it was and the result is a one-line message saying why.
std::string chooseSimdPath(const char* value, bool (*supported)(SimdPath) = simdPathSupported);
