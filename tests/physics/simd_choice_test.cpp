// VELDRUNE_SIMD's values: which path each picks for new cloths, and the one
// line that refuses a value naming no path or a path the processor lacks.

#include <algorithm>
#include <iterator>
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

// The value naming `path`, from the program's own table.
const char* valueOf(SimdPath path) {
    for (const SimdPathValue& named : kSimdPathValues) {
        if (named.path == path) {
            return named.value;
        }
    }
    return nullptr;
}

// Every value of the program's table picks its path for new cloths; every
// path has one value. "plain" is the scalar path (not its name "scalar").
TEST(SimdChoice, ValuesPickThePathOfNewCloths) {
    const SimdPath fastest = fastestSimdPath();
    for (SimdPath path : kAllSimdPaths) {
        const int named = static_cast<int>(
            std::count_if(std::begin(kSimdPathValues), std::end(kSimdPathValues),
                          [path](const SimdPathValue& v) { return v.path == path; }));
        EXPECT_EQ(named, 1) << simdPathName(path);
    }
    EXPECT_STREQ(valueOf(SimdPath::Scalar), "plain");
    for (const SimdPathValue& c : kSimdPathValues) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(chooseSimdPath(c.value, allSupported), "");
        EXPECT_EQ(defaultSimdPath(), c.path);
        EXPECT_EQ(Cloth(1.0f, 1.0f, 0.01f).simdPath, c.path);
        // Unset or empty keeps what is there.
        EXPECT_EQ(chooseSimdPath(nullptr, allSupported), "");
        EXPECT_EQ(chooseSimdPath("", allSupported), "");
        EXPECT_EQ(defaultSimdPath(), c.path);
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
