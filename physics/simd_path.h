#pragma once

// Instruction sets the fast physics can run on. Every path gives the same bits:
// the vector square roots and divisions are correctly rounded like the scalar
// ones, and no path fuses a multiply with an add.
enum class SimdPath { Scalar, Sse2, Avx2, Avx512 };

inline constexpr SimdPath kAllSimdPaths[] = {SimdPath::Scalar, SimdPath::Sse2, SimdPath::Avx2,
                                             SimdPath::Avx512};

// Whether this processor (and this build) can run the path. Scalar always can.
bool simdPathSupported(SimdPath path);
// The widest supported path; chosen once, at run time.
SimdPath fastestSimdPath();
const char* simdPathName(SimdPath path);
