#pragma once

#include <gtest/gtest.h>

#include "physics/vec3.h"

// Exact equality of every component.
inline void expectVec(const Vec3& actual, const Vec3& expected) {
    EXPECT_EQ(actual.x, expected.x);
    EXPECT_EQ(actual.y, expected.y);
    EXPECT_EQ(actual.z, expected.z);
}
