// The fast step, wind and vertex normals against the plain ones: every float
// of every particle and every normal must have the same bits, on every
// instruction set this processor runs.

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/physics/scenario.h"

namespace {

bool sameBits(const Vec3& a, const Vec3& b) {
    return std::memcmp(&a, &b, sizeof(Vec3)) == 0;
}

std::vector<SimdPath> supportedPaths() {
    std::vector<SimdPath> paths;
    for (SimdPath path : kAllSimdPaths) {
        if (simdPathSupported(path)) {
            paths.push_back(path);
        }
    }
    return paths;
}

// Empty when both cloths hold the same bits; otherwise where they first differ.
std::string firstParticleDifference(const Cloth& plain, const Cloth& fast) {
    for (std::size_t i = 0; i < plain.particles.size(); ++i) {
        const Particle& p = plain.particles[i];
        const Particle& f = fast.particles[i];
        if (!sameBits(p.position, f.position) ||
            !sameBits(p.previousPosition, f.previousPosition) ||
            !sameBits(p.acceleration, f.acceleration)) {
            return "particle " + std::to_string(i);
        }
    }
    return "";
}

// The drawing's normal of every triangle corner against the plain computation.
std::string firstNormalDifference(const Cloth& cloth) {
    for (std::size_t t = 0; t < cloth.triangles.size(); ++t) {
        for (const Particle* corner : cloth.triangles[t]->corners) {
            if (!sameBits(cloth.vertexNormalAt(cloth.indexOf(*corner)),
                          Vec3::normalized(corner->averagedNormal()))) {
                return "triangle " + std::to_string(t) + ", corner particle " +
                       std::to_string(corner - cloth.particles.data());
            }
        }
    }
    return "";
}

struct Panel {
    Vec3 force;
    bool wind;
    int from;
    int until;
};

// Force panels of the long run, in creation order: winds and a uniform force
// that come and go, one of them a short strong gust.
const Panel kPanels[] = {
    {Vec3(0.0004f, 0.0002f, 0.0006f), true, 100, 800},
    {Vec3(0.0f, 0.0f, 0.0f), true, 120, 900},
    {Vec3(-0.01f, 0.004f, 0.006f), true, 400, 440},
    {Vec3(0.001f, 0.0f, -0.0005f), false, 200, 650},
};

// The ball sweeps back and forth through the hanging cloth, once every 300
// frames, and grows midway.
Ball ballAt(int frame) {
    const float t = static_cast<float>(frame % 300) / 300.0f;
    const float sweep = t < 0.5f ? 2.0f * t : 2.0f - 2.0f * t;
    return Ball{frame < 300 ? 1.5f : 2.2f, Vec3(6.72f, -3.5f, 4.5f - 7.0f * sweep)};
}

void runFrame(Cloth& cloth, int frame, bool plain) {
    if (frame == 250) {
        cloth.damping = 0.05f;
    }
    if (frame == 350) {
        cloth.distributeMass(1250.0f);
    }
    if (frame == 600) {
        cloth.damping = 0.002f;
        cloth.distributeMass(200.0f);
    }
    std::vector<FrameForce> forces;
    for (const Panel& panel : kPanels) {
        if (frame >= panel.from && frame < panel.until) {
            forces.push_back({panel.force, panel.wind});
        }
    }
    stepCloth(cloth, ballAt(frame), forces, plain ? StepArithmetic::plain : StepArithmetic::fast);
}

TEST(FastPaths, LongRunMatchesThePlainPathBitForBit) {
    constexpr int kFrames = 900;
    // One plain cloth and, in step with it, one fast cloth per path.
    scenario::DefaultCloth plainFixture;
    Cloth& plain = plainFixture.cloth;
    const std::vector<SimdPath> paths = supportedPaths();
    std::vector<std::unique_ptr<scenario::DefaultCloth>> fast;
    for (SimdPath path : paths) {
        fast.push_back(std::make_unique<scenario::DefaultCloth>());
        fast.back()->cloth.simdPath = path;
    }
    int contactFrames = 0;
    for (int frame = 0; frame < kFrames; ++frame) {
        const Ball ball = ballAt(frame);
        bool contact = false;
        for (const Particle& p : plain.particles) {
            contact = contact || Vec3::length(p.position - ball.centre) < ball.radius;
        }
        contactFrames += contact ? 1 : 0;
        runFrame(plain, frame, true);
        for (std::size_t i = 0; i < paths.size(); ++i) {
            SCOPED_TRACE(simdPathName(paths[i]));
            Cloth& cloth = fast[i]->cloth;
            runFrame(cloth, frame, false);
            ASSERT_EQ(firstParticleDifference(plain, cloth), "") << "after frame " << frame;
            ASSERT_EQ(firstNormalDifference(cloth), "") << "after frame " << frame;
        }
    }
    // The run is only a strong check if the ball really pushes the cloth.
    EXPECT_GT(contactFrames, 50);
}

// A plain cloth and a fast one on `path`, both arranged the same way.
struct ClothPair {
    scenario::DefaultCloth plainFixture;
    scenario::DefaultCloth fastFixture;
    Cloth& plain = plainFixture.cloth;
    Cloth& fast = fastFixture.cloth;

    ClothPair(SimdPath path, void (*arrange)(Cloth&)) {
        fast.simdPath = path;
        arrange(plain);
        arrange(fast);
    }
};

// Degenerate input takes the same guarded branches on every path: links of
// zero length are skipped, zero-area triangles have a zero normal, a particle
// at the ball's centre goes straight up.
TEST(FastPaths, DegenerateInputBehavesAsOnThePlainPath) {
    struct Case {
        const char* name;
        void (*arrange)(Cloth&);
    };
    const Case cases[] = {
        {"two neighbours coincide",
         [](Cloth& c) { c.particles[27].position = c.particles[26].position; }},
        {"a pinned particle and its neighbour coincide",
         [](Cloth& c) { c.particles[1].position = c.particles[0].position; }},
        {"every particle at one point",
         [](Cloth& c) {
             for (Particle& p : c.particles) {
                 p.position = Vec3(1.0f, 1.0f, 1.0f);
                 p.previousPosition = p.position;
             }
         }},
        {"a particle at the ball's centre",
         [](Cloth& c) { c.particles[300].position = ballAt(0).centre; }},
    };
    for (SimdPath path : supportedPaths()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(simdPathName(path)) + ": " + c.name);
            ClothPair pair(path, c.arrange);
            Cloth& plain = pair.plain;
            Cloth& fast = pair.fast;
            for (int frame = 0; frame < 5; ++frame) {
                runFrame(plain, frame + 120, true);
                runFrame(fast, frame + 120, false);
                ASSERT_EQ(firstParticleDifference(plain, fast), "") << "after frame " << frame;
                ASSERT_EQ(firstNormalDifference(fast), "") << "after frame " << frame;
            }
        }
    }
}

// The vector paths run the grid's own links as column streams, under any
// pinning; any other list of links runs on the level schedule, as the scalar
// path always does. Both give the plain bits, and pinning a particle between
// steps rebuilds what the step runs on.
TEST(FastPaths, PinningsAndLinkListsMatchThePlainPath) {
    struct Case {
        const char* name;
        void (*arrange)(Cloth&);
        bool gridLinks;
    };
    const Case cases[] = {
        {"the grid's links", [](Cloth&) {}, true},
        {"a middle particle pinned too", [](Cloth& c) { c.particles[312].pin(); }, true},
        {"all of row 0 pinned",
         [](Cloth& c) {
             for (int i = 0; i < c.columns; ++i) {
                 c.particles[static_cast<std::size_t>(i)].pin();
             }
         },
         true},
        {"two links swapped", [](Cloth& c) { std::swap(c.constraints[40], c.constraints[41]); },
         false},
        {"the last link removed", [](Cloth& c) { c.constraints.pop_back(); }, false},
    };
    constexpr int kFrames = 6;
    constexpr int kPinFrame = 3;
    for (SimdPath path : supportedPaths()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(simdPathName(path)) + ": " + c.name);
            ClothPair pair(path, c.arrange);
            Cloth& plain = pair.plain;
            Cloth& fast = pair.fast;
            for (int frame = 0; frame < kFrames; ++frame) {
                if (frame == kPinFrame) {
                    plain.particles[100].pin();
                    fast.particles[100].pin();
                }
                runFrame(plain, frame + 120, true);
                runFrame(fast, frame + 120, false);
                ASSERT_EQ(firstParticleDifference(plain, fast), "") << "after frame " << frame;
            }
            const bool streams = c.gridLinks && path != SimdPath::Scalar;
            EXPECT_EQ(fast.relaxationStreams.usable(), streams);
            EXPECT_EQ(fast.relaxationSchedule.usable(), !streams);
        }
    }
}

// A frame's forces in one list, as a hundred panels give them: winds of many
// directions and strengths between uniform forces, on a cloth with pinned
// particles whose masses are one for all or differ. And where a vector lane
// that added anything but -0 for a push its particle lacks would show: a zero
// mass (an infinite 1 / mass) under one wind, where the plain sum is infinite
// and such a lane would make NaN, and -0 accelerations under a wind of zero,
// where the plain sums stay -0 on many axes and an added +0 makes +0. Every
// acceleration keeps the plain bits.
TEST(FastPaths, ManyForcesAddThePlainBitsToEveryParticle) {
    std::vector<FrameForce> many;
    for (int i = 0; i < 100; ++i) {
        const float a = static_cast<float>(i) * 0.37f;
        const Vec3 force(0.001f * std::sin(a), 0.0005f * std::cos(3.0f * a), -0.002f * (a - 18.0f));
        many.push_back({force, i % 9 != 4});
    }
    many.push_back({Vec3(), true});
    const std::vector<FrameForce> oneWind = {{Vec3(0.3f, 0.2f, -0.1f), true}};
    const std::vector<FrameForce> noWind = {{Vec3(), true}};
    struct Case {
        const char* name;
        void (*arrange)(Cloth&);
        const std::vector<FrameForce>& forces;
    };
    const Case cases[] = {
        {"one mass", [](Cloth&) {}, many},
        {"masses that differ",
         [](Cloth& c) {
             for (std::size_t i = 0; i < c.particles.size(); ++i) {
                 c.particles[i].mass = 0.5f + static_cast<float>(i % 7) * 0.3f;
             }
         },
         many},
        {"a zero mass at a corner, on each edge and inside",
         [](Cloth& c) {
             for (const std::size_t i : {0, 11, 24, 25, 49, 312, 600, 624}) {
                 c.particles[i].mass = 0.0f;
             }
         },
         oneWind},
        {"every mass zero", [](Cloth& c) { c.distributeMass(0.0f); }, oneWind},
        {"-0 accelerations",
         [](Cloth& c) {
             for (Particle& p : c.particles) {
                 p.acceleration = Vec3(-0.0f, -0.0f, -0.0f);
             }
         },
         noWind},
    };
    for (SimdPath path : supportedPaths()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(simdPathName(path)) + ": " + c.name);
            ClothPair pair(path, [](Cloth& cloth) {
                // A bent sheet, so that the face normals differ.
                for (int frame = 0; frame < 40; ++frame) {
                    stepCloth(cloth, ballAt(frame), {}, StepArithmetic::plain);
                }
                cloth.particles[100].pin();
                cloth.particles[613].pin();
            });
            c.arrange(pair.plain);
            c.arrange(pair.fast);
            for (const FrameForce& f : c.forces) {
                if (f.wind) {
                    pair.plain.applyWindPlain(f.force);
                } else {
                    pair.plain.applyUniformForce(f.force);
                }
            }
            pair.fast.applyForces(c.forces);
            ASSERT_EQ(firstParticleDifference(pair.plain, pair.fast), "");
        }
    }
}

// Face normals computed for one wind are reused by the next only until the
// particles move: every move made through the cloth marks them, and a direct
// write once it is announced (markMoved). Vertex normals follow the same marks.
TEST(FastPaths, NormalsNeverComeFromEarlierPositions) {
    scenario::DefaultCloth plainFixture;
    scenario::DefaultCloth fastFixture;
    Cloth& plain = plainFixture.cloth;
    Cloth& fast = fastFixture.cloth;
    const Vec3 wind(0.2f, 0.5f, -0.1f);
    auto move = [](Cloth& c, int step, bool plainPath) {
        switch (step) {
        case 0:
            c.particles[40].position = Vec3(3.0f, 2.0f, 1.0f);
            c.surfaceNormals.markMoved();
            break;
        case 1:
            c.collideWithSphere(3.0f, c.particles[300].position);
            break;
        default:
            if (plainPath) {
                c.stepPlain();
            } else {
                c.step();
            }
            break;
        }
    };
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        plain.applyWindPlain(wind);
        fast.applyWind(wind);
        ASSERT_EQ(firstNormalDifference(fast), "");
        move(plain, step, true);
        move(fast, step, false);
        plain.applyWindPlain(wind);
        fast.applyWind(wind);
        ASSERT_EQ(firstParticleDifference(plain, fast), "");
        ASSERT_EQ(firstNormalDifference(fast), "");
    }
}

} // namespace
