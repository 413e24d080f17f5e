/*
 * Holds the vector arithmetic and the particle step to exact floats, some to the last bit, so that
 * a change in the order of operations shows as a failure. The particle tests follow one cycle:
 * applyForce adds to the acceleration, integrate spends it and shifts the old position into
 * previousPosition, and displace moves the current position alone, so that the next integrate sees
 * the shift as velocity. The closing tests average the normals of the triangles registered with a
 * particle.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "physics/cloth_triangle.h"
#include "physics/particle.h"
#include "physics/vec3.h"
#include "tests/physics/expect_vec.h"

namespace {

// Small whole numbers have exact float results, so no tolerance is needed. The cross product, for
// one, is (2*6 - 3*-5, 3*4 - 1*6, 1*-5 - 2*4) = (27, 6, -13).
TEST(Vec3, ExactOperations) {
    const Vec3 a(1.0f, 2.0f, 3.0f);
    const Vec3 b(4.0f, -5.0f, 6.0f);
    expectVec(a + b, Vec3(5.0f, -3.0f, 9.0f));
    expectVec(a - b, Vec3(-3.0f, 7.0f, -3.0f));
    expectVec(a * 2.0f, Vec3(2.0f, 4.0f, 6.0f));
    expectVec(-a, Vec3(-1.0f, -2.0f, -3.0f));
    Vec3 c = a;
    c += b;
    expectVec(c, Vec3(5.0f, -3.0f, 9.0f));
    EXPECT_EQ(Vec3::dot(a, b), 12.0f);
    expectVec(Vec3::cross(a, b), Vec3(27.0f, 6.0f, -13.0f));
    EXPECT_EQ(Vec3::length(Vec3(3.0f, 4.0f, 12.0f)), 13.0f);
    expectVec(Vec3::normalized(Vec3(0.0f, -2.0f, 0.0f)), Vec3(0.0f, -1.0f, 0.0f));
}

TEST(Vec3, NormalizedMultipliesByTheReciprocal) {
    // For (6, 1, 0) the reciprocal-then-multiply and a true division differ in
    // the last bit of x.
    const Vec3 v(6.0f, 1.0f, 0.0f);
    const float len = Vec3::length(v);
    // Guards the check after it: if a true division gave this value as well, the test could not
    // tell the two methods apart.
    ASSERT_NE(v.x / len, 0x1.f908ap-1f);
    EXPECT_EQ(Vec3::normalized(v).x, 0x1.f908ap-1f);
}

// A plain division by the length would be 0 / 0 here and give NaN, so the zero length needs its
// own answer.
TEST(Vec3, NormalizedZeroVectorIsZero) {
    expectVec(Vec3::normalized(Vec3()), Vec3());
}

// A new particle is at rest where it was made, and free: a step with no
// force leaves it there, a push moves it.
TEST(Particle, NewParticleRestsWhereMadeAndMoves) {
    Particle p(Vec3(1.0f, 2.0f, 3.0f));
    p.integrate(0.01f, 0.25f);
    expectVec(p.position, Vec3(1.0f, 2.0f, 3.0f));
    p.displace(Vec3(0.0f, 1.0f, 0.0f));
    expectVec(p.position, Vec3(1.0f, 3.0f, 3.0f));
}

TEST(Particle, ApplyForceDividesByMassThroughTheReciprocal) {
    Particle p{Vec3()};
    p.mass = 2.0f;
    p.applyForce(Vec3(0.0f, -0.01f, 0.0f));
    expectVec(p.acceleration, Vec3(0.0f, -0.005f, 0.0f));
    // Forces add up until a step spends them: -0.005 twice makes -0.01.
    p.applyForce(Vec3(0.0f, -0.01f, 0.0f));
    expectVec(p.acceleration, Vec3(0.0f, -0.01f, 0.0f));

    // 0.3 * (1 / 3) and 0.3 / 3 differ in the last bit.
    Particle q{Vec3()};
    q.mass = 3.0f;
    q.applyForce(Vec3(0.3f, 0.0f, 0.0f));
    ASSERT_NE(0.3f / 3.0f, 0x1.99999cp-4f);
    EXPECT_EQ(q.acceleration.x, 0x1.99999cp-4f);
}

TEST(Particle, IntegrationTrajectoryUnderGravity) {
    struct Expected {
        float bits;
        double decimal;
    };
    // With damping 0.01 the kept part of the velocity is 0.99. Step one adds -0.005 * 0.25 =
    // -0.00125; step two gives -0.00125 - 0.00125 * 0.99 - 0.00125 = -0.0037375.
    const Expected steps[] = {
        {-0x1.47ae14p-10f, -0.00125},
        {-0x1.e9e1bp-9f, -0.0037375},
        {-0x1.e8405cp-8f, -0.0074501},
    };
    Particle p{Vec3()};
    for (const Expected& e : steps) {
        // The force is given again for each step because integrate leaves the acceleration at
        // zero.
        p.applyForce(Vec3(0.0f, -0.005f, 0.0f));
        p.integrate(0.01f, 0.25f);
        EXPECT_EQ(p.position.y, e.bits);
        EXPECT_NEAR(p.position.y, e.decimal, 1e-7);
        EXPECT_EQ(p.position.x, 0.0f);
        EXPECT_EQ(p.position.z, 0.0f);
        expectVec(p.acceleration, Vec3());
    }
}

TEST(Particle, IntegrationGrouping) {
    // (p + (p - prev) * f) + a * s; the other groupings give 0x1.4c268ap+0.
    Particle p(Vec3(0x1.0381d8p+0f, 0.0f, 0.0f));
    p.previousPosition = Vec3(0.9f, 0.0f, 0.0f);
    p.acceleration = Vec3(0x1.5e9e18p-1f, 0.0f, 0.0f);
    p.integrate(0.01f, 0.25f);
    EXPECT_EQ(p.position.x, 0x1.4c2688p+0f);
    EXPECT_EQ(p.previousPosition.x, 0x1.0381d8p+0f);
}

// The factor on the velocity is 1 - damping, so 1 cancels the (1, 1, 1) left by the two positions.
TEST(Particle, DampingOneDropsVelocity) {
    Particle p(Vec3(1.0f, 1.0f, 1.0f));
    p.previousPosition = Vec3(0.0f, 0.0f, 0.0f);
    p.integrate(1.0f, 0.25f);
    expectVec(p.position, Vec3(1.0f, 1.0f, 1.0f));
}

TEST(Particle, PinnedKeepsEverything) {
    Particle p(Vec3(1.0f, 2.0f, 3.0f));
    p.previousPosition = Vec3(0.0f, 2.0f, 3.0f);
    p.pin();
    // Pinning does not stop applyForce: the acceleration still gathers, and integrate neither uses
    // nor clears it.
    p.applyForce(Vec3(0.0f, -1.0f, 0.0f));
    p.integrate(0.01f, 0.25f);
    p.displace(Vec3(5.0f, 5.0f, 5.0f));
    EXPECT_FALSE(p.movable);
    expectVec(p.position, Vec3(1.0f, 2.0f, 3.0f));
    expectVec(p.previousPosition, Vec3(0.0f, 2.0f, 3.0f));
    expectVec(p.acceleration, Vec3(0.0f, -1.0f, 0.0f));
}

TEST(Particle, DisplacementBecomesVelocity) {
    Particle p(Vec3(0.0f, 3.0f, 0.0f));
    p.displace(Vec3(0.0f, 1.0f, 0.0f));
    expectVec(p.previousPosition, Vec3(0.0f, 3.0f, 0.0f));
    // Displaced from 3 to 4 with 3 as the previous position, the undamped step adds the difference
    // of 1 again and ends at 5.
    p.integrate(0.0f, 0.25f);
    expectVec(p.position, Vec3(0.0f, 5.0f, 0.0f));
}

// Without triangles the count to divide by is zero, so the mean must be a plain zero vector.
TEST(Particle, AveragedNormalWithoutTrianglesIsZero) {
    const Particle p(Vec3(1.0f, 1.0f, 1.0f));
    expectVec(p.averagedNormal(), Vec3());
}

TEST(Particle, AveragedNormalIsMeanOfUnitFaceNormals) {
    // Two triangles around `shared` facing +y and +x: the mean is (0.5, 0.5, 0),
    // not normalized, and each face counts once whatever its area.
    Particle shared{Vec3()};
    Particle a(Vec3(0.0f, 0.0f, 3.0f));
    Particle b(Vec3(3.0f, 0.0f, 0.0f));
    Particle c(Vec3(0.0f, 1.0f, 0.0f));
    // The edge products are (0, 9, 0) and (3, 0, 0), so a mean weighted by area would lean towards
    // y.
    ClothTriangle up(&shared, &a, &b, 0, 0, 1, 1, false);
    ClothTriangle side(&shared, &c, &a, 0, 0, 1, 1, false);
    expectVec(up.faceNormal(), Vec3(0.0f, 1.0f, 0.0f));
    expectVec(side.faceNormal(), Vec3(1.0f, 0.0f, 0.0f));
    shared.addTriangle(&up);
    shared.addTriangle(&side);
    expectVec(shared.averagedNormal(), Vec3(0.5f, 0.5f, 0.0f));
}

} // namespace
