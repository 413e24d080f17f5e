// The frame's physics against the calls it stands for, written out here in
// the order a frame makes them: ball collision, each force in order, gravity,
// the step.

#include <vector>

#include <gtest/gtest.h>

#include "physics/constants.h"
#include "physics/frame_step.h"
#include "tests/physics/same_bits.h"
#include "tests/physics/scenario.h"

namespace {

void byHand(Cloth& cloth, const Ball& ball, const std::vector<FrameForce>& forces, bool plain) {
    cloth.collideWithSphere(ball.radius, ball.centre);
    for (const FrameForce& f : forces) {
        if (!f.wind) {
            cloth.applyUniformForce(f.force);
        } else if (plain) {
            cloth.applyWindPlain(f.force);
        } else {
            cloth.applyWind(f.force);
        }
    }
    cloth.applyUniformForce(kGravity);
    if (plain) {
        cloth.stepPlain();
    } else {
        cloth.step();
    }
}

// Under the middle of the flat sheet and reaching through it, so that the
// collision moves particles from the first frame on and every wind then meets
// the moved faces.
const Ball kBall{1.0f, Vec3(6.72f, -0.5f, 4.8f)};

TEST(FrameStep, MakesTheFrameCallsInTheirOrder) {
    const Vec3 wind(0.004f, 0.002f, 0.006f);
    const Vec3 gust(-0.003f, 0.005f, 0.001f);
    const Vec3 push(0.001f, -0.002f, -0.0005f);
    struct Case {
        const char* name;
        std::vector<FrameForce> forces;
        StepArithmetic arithmetic;
    };
    const Case cases[] = {
        {"no force", {}, StepArithmetic::fast},
        {"a wind, then a uniform force", {{wind, true}, {push, false}}, StepArithmetic::fast},
        {"a uniform force, then a wind", {{push, false}, {wind, true}}, StepArithmetic::fast},
        {"two winds and a force between",
         {{wind, true}, {push, false}, {gust, true}},
         StepArithmetic::fast},
        {"the same, plain", {{wind, true}, {push, false}, {gust, true}}, StepArithmetic::plain},
    };
    constexpr int kFrames = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scenario::DefaultCloth framed;
        scenario::DefaultCloth reference;
        for (int frame = 0; frame < kFrames; ++frame) {
            stepCloth(framed.cloth, kBall, c.forces, c.arithmetic);
            byHand(reference.cloth, kBall, c.forces, c.arithmetic == StepArithmetic::plain);
            ASSERT_TRUE(sameBits(framed.cloth, reference.cloth)) << "frame " << frame;
        }
    }
}

} // namespace
