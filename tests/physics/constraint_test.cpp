/*
 * Checks how a distance constraint fixes its rest length and pulls its two particles back to it,
 * one relax() call at a time. The tests link two particles, then move or pin them, relax, and
 * compare positions. The link must be built before the move, because it takes its rest length from
 * the particles' distance at that moment.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "physics/distance_constraint.h"

namespace {

struct RelaxCase {
    const char* name;
    bool movableA;
    bool movableB;
    float startB; // A starts at the origin, B on the x axis
    float expectedA;
    float expectedB;
};

// Rest length 1 throughout. Each movable end takes half of the error.
const RelaxCase kRelaxCases[] = {
    {"both movable, too far", true, true, 2.0f, 0.5f, 1.5f},
    {"A pinned", false, true, 2.0f, 0.0f, 1.5f},
    {"B pinned", true, false, 2.0f, 0.5f, 2.0f},
    {"both pinned", false, false, 2.0f, 0.0f, 2.0f},
    {"both movable, too close", true, true, 0.5f, -0.25f, 0.75f},
    {"A pinned, too close", false, true, 0.5f, 0.0f, 0.75f},
    {"at rest length", true, true, 1.0f, 0.0f, 1.0f},
    {"coinciding ends are skipped", true, true, 0.0f, 0.0f, 0.0f},
};

TEST(DistanceConstraint, RelaxMovesEachMovableEndByHalfTheError) {
    for (const RelaxCase& c : kRelaxCases) {
        SCOPED_TRACE(c.name);
        // Braces are needed here: with parentheses this would declare a function instead of a
        // particle.
        Particle a{Vec3()};
        Particle b(Vec3(1.0f, 0.0f, 0.0f));
        DistanceConstraint link(&a, &b);
        EXPECT_EQ(link.restLength, 1.0f);
        EXPECT_EQ(link.particleA, &a);
        EXPECT_EQ(link.particleB, &b);
        // Moved only after linking, so the rest length stays 1 while the current distance becomes
        // startB.
        b.position = Vec3(c.startB, 0.0f, 0.0f);
        b.previousPosition = b.position;
        if (!c.movableA)
            a.pin();
        if (!c.movableB)
            b.pin();

        link.relax();

        // Exact comparison works because the values are binary fractions: from 0.5 the factor is 1
        // - 1 / 0.5 = -1, so each end moves 0.25 outwards.
        EXPECT_EQ(a.position.x, c.expectedA);
        EXPECT_EQ(b.position.x, c.expectedB);
        EXPECT_EQ(a.position.y, 0.0f);
        EXPECT_EQ(b.position.y, 0.0f);
        // Relaxation never touches the previous positions.
        EXPECT_EQ(a.previousPosition.x, 0.0f);
        EXPECT_EQ(b.previousPosition.x, c.startB);
    }
}

TEST(DistanceConstraint, OnePinnedEndHalvesTheErrorEachTime) {
    Particle a{Vec3()};
    Particle b(Vec3(0.0f, 0.0f, 1.0f));
    DistanceConstraint link(&a, &b);
    a.pin();
    b.position = Vec3(0.0f, 0.0f, 2.0f);
    float error = 1.0f;
    // The pinned end's half of the correction is lost, so the error goes 1, 0.5, 0.25, down to
    // 1/1024.
    for (int i = 0; i < 10; ++i) {
        link.relax();
        error *= 0.5f;
        EXPECT_NEAR(b.position.z - 1.0f, error, 1e-6f);
    }
}

TEST(DistanceConstraint, RestLengthIsAlwaysTheCreationDistance) {
    Particle a(Vec3(1.0f, 1.0f, 1.0f));
    Particle b(Vec3(4.0f, 5.0f, 1.0f));
    DistanceConstraint link(&a, &b);
    EXPECT_EQ(link.restLength, 5.0f);
    // About 15.6 from A, so relaxing has a real error to correct.
    b.position = Vec3(10.0f, 10.0f, 10.0f);
    link.relax();
    EXPECT_EQ(link.restLength, 5.0f);
}

TEST(DistanceConstraint, CorrectionUsesATrueDivision) {
    // Rest 0.7, stretched to L = 0x1.0353f8p+0: k = 1 - 0.7 / L moves each end
    // by 0x1.408316p-3, where 1 - 0.7 * (1 / L) would give 0x1.408312p-3.
    Particle a{Vec3()};
    Particle b(Vec3(0.7f, 0.0f, 0.0f));
    DistanceConstraint link(&a, &b);
    b.position.x = 0x1.0353f8p+0f;
    link.relax();
    // The two groupings differ by about 3e-8, which a tolerance of 1e-6 would hide.
    EXPECT_EQ(a.position.x, 0x1.408316p-3f);
    EXPECT_EQ(b.position.x, 0x1.b6872ap-1f);
}

} // namespace
