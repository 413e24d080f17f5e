#include <cmath>

#include <gtest/gtest.h>

#include "physics/cloth.h"
#include "tests/physics/expect_vec.h"

namespace {

bool finite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

struct CollisionCase {
    const char* name;
    Vec3 start;
    float radius;
    bool movable;
    Vec3 expected;
};

// Ball centred at (0, 10, 0), well above the flat sheet, so only the particle
// placed there can be inside it.
const Vec3 kCentre(0.0f, 10.0f, 0.0f);
const float kJustBelowOne = 0x1.fffffep-1f;
const CollisionCase kCollisionCases[] = {
    {"inside: pushed out by the whole radius", Vec3(0.5f, 10.0f, 0.0f), 1.0f, true,
     Vec3(1.5f, 10.0f, 0.0f)},
    {"inside along -z", Vec3(0.0f, 10.0f, -0.25f), 2.0f, true, Vec3(0.0f, 10.0f, -2.25f)},
    {"just inside", Vec3(kJustBelowOne, 10.0f, 0.0f), 1.0f, true,
     Vec3(kJustBelowOne + 1.0f, 10.0f, 0.0f)},
    {"on the surface", Vec3(1.0f, 10.0f, 0.0f), 1.0f, true, Vec3(1.0f, 10.0f, 0.0f)},
    {"outside", Vec3(0.0f, 12.0f, 0.0f), 1.0f, true, Vec3(0.0f, 12.0f, 0.0f)},
    {"zero radius at the centre", kCentre, 0.0f, true, kCentre},
    {"negative radius", Vec3(0.5f, 10.0f, 0.0f), -1.0f, true, Vec3(0.5f, 10.0f, 0.0f)},
    {"pinned inside", Vec3(0.5f, 10.0f, 0.0f), 1.0f, false, Vec3(0.5f, 10.0f, 0.0f)},
    {"at the centre: straight up", kCentre, 1.5f, true, Vec3(0.0f, 11.5f, 0.0f)},
};

TEST(ClothCollision, PushesMovableParticlesOutOfTheBall) {
    for (const CollisionCase& c : kCollisionCases) {
        SCOPED_TRACE(c.name);
        Cloth cloth(14.0f, 10.0f, 0.01f);
        Particle& p = cloth.particles[26];
        p.position = c.start;
        p.previousPosition = c.start;
        p.movable = c.movable;

        cloth.collideWithSphere(c.radius, kCentre);

        EXPECT_NEAR(p.position.x, c.expected.x, 1e-6f);
        EXPECT_EQ(p.position.y, c.expected.y);
        EXPECT_EQ(p.position.z, c.expected.z);
        // The push shows up as velocity at the next integration.
        expectVec(p.previousPosition, c.start);
        // Nothing else of the sheet is near the ball.
        EXPECT_EQ(cloth.particles[27].position.y, 0.0f);
    }
}

TEST(ClothCollision, ScalesByReciprocalThenRadius) {
    // Offset d = (x, 0.05, 0), radius 1.3: (d * (1 / |d|)) * r and
    // d * ((1 / |d|) * r) differ in the last bit of the push along x.
    const float x = 0x1.c28f5cp-4f;
    const float push = 0x1.2ef84ep+0f;
    const float otherGrouping = 0x1.2ef85p+0f;
    ASSERT_NE(x + push, x + otherGrouping);
    Cloth cloth(14.0f, 10.0f, 0.01f);
    Particle& p = cloth.particles[26];
    const Vec3 centre(0.0f, 0.0f, 20.0f);
    p.position = Vec3(x, 0.05f, 20.0f);
    cloth.collideWithSphere(1.3f, centre);
    EXPECT_EQ(p.position.x, x + push);
}

TEST(ClothForces, UniformForceReachesEveryParticle) {
    Cloth cloth(14.0f, 10.0f, 0.01f);
    cloth.particles[5].mass = 2.0f;
    cloth.applyUniformForce(kGravity);
    cloth.applyUniformForce(Vec3());
    for (size_t i = 0; i < cloth.particles.size(); ++i) {
        const float expected = (i == 5) ? -0.0025f : -0.005f;
        ASSERT_EQ(cloth.particles[i].acceleration.y, expected) << i;
        ASSERT_EQ(cloth.particles[i].acceleration.x, 0.0f) << i;
    }
}

TEST(ClothForces, WindWithoutNormalComponentChangesNothing) {
    // Winds in the plane of the flat sheet, and no wind at all.
    const Vec3 winds[] = {Vec3(1.0f, 0.0f, 0.0f), Vec3(0.3f, 0.0f, -2.0f), Vec3()};
    for (const Vec3& wind : winds) {
        Cloth cloth(14.0f, 10.0f, 0.01f);
        cloth.applyWind(wind);
        for (const Particle& p : cloth.particles) {
            ASSERT_EQ(p.acceleration.x, 0.0f);
            ASSERT_EQ(p.acceleration.y, 0.0f);
            ASSERT_EQ(p.acceleration.z, 0.0f);
        }
    }
}

TEST(ClothForces, EveryCornerGetsTheWholeForceOfEachOfItsTriangles) {
    // An upward wind of 1 on the flat sheet gives about (0, 1, 0) per triangle,
    // so a particle collects as many units as it has triangles (1, 2, 3 or 6).
    Cloth cloth(14.0f, 10.0f, 0.01f);
    cloth.applyWind(Vec3(0.0f, 1.0f, 0.0f));
    for (size_t i = 0; i < cloth.particles.size(); ++i) {
        const Particle& p = cloth.particles[i];
        ASSERT_NEAR(p.acceleration.y, static_cast<float>(p.triangles.size()), 1e-5f) << i;
        ASSERT_EQ(p.acceleration.x, 0.0f);
    }
    EXPECT_NEAR(cloth.particles[26].acceleration.y, 6.0f, 1e-5f);
}

TEST(ClothForces, TriangleWindIsTheNormalComponentForEitherWinding) {
    Particle a(Vec3(0.1f, 0.2f, 0.3f));
    Particle b(Vec3(1.3f, -0.4f, 0.2f));
    Particle c(Vec3(0.2f, 0.9f, 1.7f));
    const Vec3 wind(0.2f, -0.5f, 0.7f);

    const ClothTriangle forward(&a, &b, &c, 0, 0, 1, 1, false);
    const Vec3 n = forward.faceNormal();
    EXPECT_NEAR(Vec3::length(n), 1.0f, 1e-6f);
    forward.applyWind(wind);
    const Vec3 force = a.acceleration;
    EXPECT_NEAR(force.x, n.x * Vec3::dot(n, wind), 1e-7f);
    // Whole, not a third, on each corner.
    expectVec(b.acceleration, force);
    expectVec(c.acceleration, force);

    // Swapping two corners flips n and the dot product: the same bits.
    a.acceleration = Vec3();
    const ClothTriangle swapped(&a, &c, &b, 0, 0, 1, 1, false);
    swapped.applyWind(wind);
    expectVec(a.acceleration, force);

    // Reversing from another corner: the same force up to rounding.
    c.acceleration = Vec3();
    const ClothTriangle reversed(&c, &b, &a, 0, 0, 1, 1, false);
    reversed.applyWind(wind);
    EXPECT_NEAR(c.acceleration.x, force.x, 1e-6f);
    EXPECT_NEAR(c.acceleration.y, force.y, 1e-6f);
    EXPECT_NEAR(c.acceleration.z, force.z, 1e-6f);
}

TEST(ClothForces, ZeroAreaTriangleGetsExactlyZeroWind) {
    Particle a(Vec3(1.0f, 1.0f, 1.0f));
    Particle b(Vec3(2.0f, 2.0f, 2.0f));
    Particle c(Vec3(3.0f, 3.0f, 3.0f)); // collinear
    Particle d(Vec3(1.0f, 1.0f, 1.0f)); // coincides with a
    a.acceleration = Vec3(0.25f, -0.5f, 0.0f);
    const ClothTriangle line(&a, &b, &c, 0, 0, 1, 1, false);
    const ClothTriangle point(&a, &d, &a, 0, 0, 1, 1, false);
    expectVec(line.faceNormal(), Vec3());
    line.applyWind(Vec3(-1.0f, 2.0f, -3.0f));
    point.applyWind(Vec3(-1.0f, 2.0f, -3.0f));
    expectVec(a.acceleration, Vec3(0.25f, -0.5f, 0.0f));
    expectVec(b.acceleration, Vec3());
    EXPECT_FALSE(std::signbit(b.acceleration.x));
    expectVec(d.acceleration, Vec3());
}

TEST(ClothStep, RunsExactlyFifteenRelaxationPasses) {
    // One link, pinned at one end and stretched from 1 to 2: every pass halves
    // the error, so 15 passes leave 2^-15 (14 would leave 2^-14, 16 2^-16).
    // Damping 1 and no force make the integration leave positions unchanged.
    Cloth cloth(14.0f, 10.0f, 1.0f);
    cloth.constraints.clear();
    Particle& pinned = cloth.particles[0];
    Particle& free = cloth.particles[25];
    free.position = Vec3(1.0f, 0.0f, 0.0f);
    cloth.addConstraint(&pinned, &free);
    free.position = Vec3(2.0f, 0.0f, 0.0f);
    free.previousPosition = free.position;

    cloth.step();

    EXPECT_NEAR(free.position.x, 1.0f + std::ldexp(1.0f, -15), 2e-6f);
    expectVec(pinned.position, Vec3());
}

TEST(ClothStep, WithoutConstraintsIntegratesEveryParticleOnce) {
    Cloth cloth(14.0f, 10.0f, 0.0f);
    cloth.constraints.clear();
    cloth.applyUniformForce(Vec3(0.0f, -1.0f, 0.0f));
    cloth.step();
    for (size_t i = 0; i < cloth.particles.size(); ++i) {
        const Particle& p = cloth.particles[i];
        ASSERT_EQ(p.position.y, p.movable ? -0.25f : 0.0f) << i;
        ASSERT_EQ(p.acceleration.y, p.movable ? 0.0f : -1.0f) << i;
    }
}

TEST(ClothStep, ReadsTheCurrentDamping) {
    Cloth cloth(14.0f, 10.0f, 0.0f);
    cloth.constraints.clear();
    Particle& p = cloth.particles[30];
    p.previousPosition = p.position - Vec3(0.0f, 1.0f, 0.0f);
    cloth.damping = 0.5f;
    const float y = p.position.y;
    cloth.step();
    EXPECT_EQ(p.position.y, y + 0.5f);
}

TEST(ClothStep, CollapsedClothStaysFinite) {
    // Every particle at one point: every link has zero length, every triangle
    // zero area, and the ball is centred right there.
    Cloth cloth(14.0f, 10.0f, 0.01f);
    const Vec3 point(1.0f, 1.0f, 1.0f);
    for (Particle& p : cloth.particles) {
        p.position = point;
        p.previousPosition = point;
    }
    cloth.collideWithSphere(0.5f, point);
    for (const Particle& p : cloth.particles) {
        expectVec(p.position, p.movable ? Vec3(1.0f, 1.5f, 1.0f) : point);
    }
    for (Particle& p : cloth.particles) {
        p.position = point;
    }
    for (int frame = 0; frame < 3; ++frame) {
        cloth.applyWind(Vec3(0.1f, 0.2f, 0.3f));
        cloth.applyUniformForce(kGravity);
        cloth.step();
    }
    for (const Particle& p : cloth.particles) {
        ASSERT_TRUE(finite(p.position));
        ASSERT_TRUE(finite(p.averagedNormal()));
    }
    EXPECT_EQ(cloth.particles[1].averagedNormal().y, 0.0f);
}

TEST(ClothStep, CoincidingNeighboursStayFinite) {
    Cloth cloth(14.0f, 10.0f, 0.01f);
    cloth.particles[27].position = cloth.particles[26].position;
    for (int frame = 0; frame < 20; ++frame) {
        cloth.applyWind(Vec3(0.01f, 0.01f, 0.01f));
        cloth.applyUniformForce(kGravity);
        cloth.step();
    }
    for (const Particle& p : cloth.particles) {
        ASSERT_TRUE(finite(p.position));
    }
    EXPECT_GT(Vec3::length(cloth.particles[27].position - cloth.particles[26].position), 0.3f);
}

} // namespace
