#pragma once

// A fixed 600-frame run of the default cloth through the real frame order,
// touching every part of the physics: the ball moves into the hanging cloth and
// grows, a wind and a uniform force come and go, damping and mass change midway.
// Its end state, hashed bit by bit, pins down the physics' floating-point results.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "physics/cloth.h"
#include "physics/frame_step.h"

namespace scenario {

inline constexpr int kFrames = 600;

// The ball starts under the falling sheet, moves through the middle of where it
// hangs over frames 0-400 and grows at frame 250.
inline Ball ballAt(int frame) {
    const float travel = static_cast<float>(std::min(frame, 400)) / 400.0f;
    return Ball{frame < 250 ? 1.5f : 2.5f, Vec3(6.72f, -4.0f, 5.0f - 5.5f * travel)};
}

// The default cloth as the main window builds it.
struct DefaultCloth {
    Cloth cloth{14.0f, 10.0f, 0.01f};
    DefaultCloth() { cloth.distributeMass(625.0f); }
};

// The settings changed between frames, as the palette changes them.
inline void changeSettings(Cloth& cloth, int frame) {
    if (frame == 300) {
        cloth.damping = 0.05f;
    }
    if (frame == 350) {
        cloth.distributeMass(1250.0f);
    }
    if (frame == 500) {
        cloth.damping = 0.01f;
    }
}

// The force sources of a frame in creation order: a wind from frame 150 on,
// a uniform force over frames 200-449.
inline std::vector<FrameForce> forcesAt(int frame) {
    std::vector<FrameForce> forces;
    if (frame >= 150) {
        forces.push_back({Vec3(0.0004f, 0.0002f, 0.0006f), true});
    }
    if (frame >= 200 && frame < 450) {
        forces.push_back({Vec3(0.001f, 0.0f, -0.0005f), false});
    }
    return forces;
}

// One frame of the run: the settings, then the frame's physics.
inline void runFrame(Cloth& cloth, int frame, StepArithmetic arithmetic = StepArithmetic::fast) {
    changeSettings(cloth, frame);
    stepCloth(cloth, ballAt(frame), forcesAt(frame), arithmetic);
}

inline void run(Cloth& cloth, int frames = kFrames,
                StepArithmetic arithmetic = StepArithmetic::fast) {
    for (int frame = 0; frame < frames; ++frame) {
        runFrame(cloth, frame, arithmetic);
    }
}

// Frames the benchmarks run before timing, so that the cloth hangs and touches
// the ball.
inline constexpr int kSettleFrames = 300;
// A new force panel's wind; the benchmarks' panels alternate its sign so that
// many of them do not blow the cloth away while they are timed.
inline constexpr Vec3 kPanelWind(0.01f, 0.01f, 0.01f);

// `count` new panels' winds, signs alternating.
inline std::vector<FrameForce> panelWinds(int count) {
    std::vector<FrameForce> forces;
    for (int panel = 0; panel < count; ++panel) {
        forces.push_back({panel % 2 == 0 ? kPanelWind : -kPanelWind, true});
    }
    return forces;
}

// The default cloth after kSettleFrames frames of the run, on `path`.
struct SettledCloth : DefaultCloth {
    explicit SettledCloth(SimdPath path = fastestSimdPath()) {
        cloth.simdPath = path;
        run(cloth, kSettleFrames);
    }
};

// FNV-1a over the raw bits of every position and previous position.
inline std::uint64_t stateHash(const Cloth& cloth) {
    std::uint64_t hash = 14695981039346656037ull;
    auto mix = [&hash](float value) {
        std::uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        for (int byte = 0; byte < 4; ++byte) {
            hash ^= (bits >> (8 * byte)) & 0xffu;
            hash *= 1099511628211ull;
        }
    };
    for (const Particle& p : cloth.particles) {
        for (const Vec3* v : {&p.position, &p.previousPosition}) {
            mix(v->x);
            mix(v->y);
            mix(v->z);
        }
    }
    return hash;
}

} // namespace scenario
