// VELDRUNE_SIMD's values: which path each picks for new cloths, and the one
// line that refuses a value naming no path or a path the processor lacks.

#include <string>

#include <gtest/gtest.h>

#include "physics/cloth.h"

namespace {

bool allSupported(SimdPath) {
    return true;
}
bool withoutAvx512(SimdPath path) {
    return path != SimdPath::Avx512;
}

// The value naming `path`, to put the default back.
const char* valueOf(SimdPath path) {
    switch (path) {
    case SimdPath::Sse2:
        return "sse2";
    case SimdPath::Avx2:
        return "avx2";
    case SimdPath::Avx512:
        return "avx512";
    case SimdPath::Scalar:
        break;
    }
    return "plain";
}

TEST(SimdChoice, ValuesPickThePathOfNewCloths) {
    const SimdPath fastest = fastestSimdPath();
    struct Case {
        const char* value;
        SimdPath expected;
    };
    const Case cases[] = {
        {"plain", SimdPath::Scalar},
        {"avx512", SimdPath::Avx512},
        {"sse2", SimdPath::Sse2},
        {"avx2", SimdPath::Avx2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(chooseSimdPath(c.value, allSupported), "");
        EXPECT_EQ(defaultSimdPath(), c.expected);
        EXPECT_EQ(Cloth(1.0f, 1.0f, 0.01f).simdPath, c.expected);
        // Unset or empty keeps what is there.
        EXPECT_EQ(chooseSimdPath(nullptr, allSupported), "");
        EXPECT_EQ(chooseSimdPath("", allSupported), "");
        EXPECT_EQ(defaultSimdPath(), c.expected);
    }
    ASSERT_EQ(chooseSimdPath(valueOf(fastest)), "");
    EXPECT_EQ(defaultSimdPath(), fastest);
}

TEST(SimdChoice, RefusesUnknownValuesAndMissingInstructionSets) {
    const SimdPath before = defaultSimdPath();
    struct Case {
        const char* value;
        const char* message;
    };
    const Case cases[] = {
        {"scalar", "VELDRUNE_SIMD=scalar: unknown path; use plain, sse2, avx2 or avx512"},
        {"AVX2", "VELDRUNE_SIMD=AVX2: unknown path; use plain, sse2, avx2 or avx512"},
        {"avx2 ", "VELDRUNE_SIMD=avx2 : unknown path; use plain, sse2, avx2 or avx512"},
        {"avx512", "VELDRUNE_SIMD=avx512: this processor cannot run the avx512 path"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(chooseSimdPath(c.value, withoutAvx512), c.message);
        EXPECT_EQ(defaultSimdPath(), before);
    }
}

} // namespace
