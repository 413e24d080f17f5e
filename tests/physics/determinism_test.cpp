#include <cmath>

#include <gtest/gtest.h>

#include "tests/physics/scenario.h"

namespace {

// Update deliberately, and only when a change to the physics' results is meant.
constexpr std::uint64_t kExpectedHash = 0x26b84e21137d5d0full;

void expectPinned(const Cloth& cloth) {
    EXPECT_EQ(cloth.particles[0].position.x, 0.0f);
    EXPECT_EQ(cloth.particles[0].position.y, 0.0f);
    EXPECT_EQ(cloth.particles[24].position.y, 0.0f);
    EXPECT_EQ(cloth.particles[24].position.z, 0.0f);
}

TEST(Determinism, ScenarioEndsOnTheRecordedBits) {
    scenario::DefaultCloth fixture;
    Cloth& cloth = fixture.cloth;
    scenario::run(cloth);
    for (const Particle& p : cloth.particles) {
        ASSERT_TRUE(std::isfinite(p.position.x) && std::isfinite(p.position.y) &&
                    std::isfinite(p.position.z));
    }
    const std::uint64_t hash = scenario::stateHash(cloth);
    EXPECT_EQ(hash, kExpectedHash) << "state hash is 0x" << std::hex << hash;
}

TEST(Determinism, ScenarioDrivesTheClothIntoTheBall) {
    // The hash is only a strong check if the run exercises the collision.
    scenario::DefaultCloth fixture;
    Cloth& cloth = fixture.cloth;
    int framesWithContact = 0;
    for (int frame = 0; frame < scenario::kFrames; ++frame) {
        const Ball ball = scenario::ballAt(frame);
        bool contact = false;
        for (const Particle& p : cloth.particles) {
            contact =
                contact || (p.movable && Vec3::length(p.position - ball.centre) < ball.radius);
        }
        framesWithContact += contact ? 1 : 0;
        scenario::runFrame(cloth, frame);
    }
    EXPECT_GT(framesWithContact, 20);
    // Still hanging from its pins, the far edge below them.
    expectPinned(cloth);
    EXPECT_LT(cloth.particles[612].position.y, -1.0f);
}

} // namespace
