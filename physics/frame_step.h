#pragma once

#include <span>

#include "physics/cloth.h"
#include "physics/frame_force.h"
#include "physics/vec3.h"

// The ball every cloth collides with.
struct Ball {
    float radius;
    Vec3 centre;
};

// The arithmetic a frame runs: the fast paths, or the literal loops they give
// the bits of (Cloth::stepPlain, Cloth::applyWindPlain).
enum class StepArithmetic { fast, plain };

// One frame's physics of one cloth, in this order: collision with the ball,
// each force in list order (the force panels' creation order), gravity, then
// one step. No clock: a frame is one fixed step.
void stepCloth(Cloth& cloth, const Ball& ball, std::span<const FrameForce> forces,
               StepArithmetic arithmetic = StepArithmetic::fast);

// stepCloth for every cloth in list order, each one completed before the next.
void stepCloths(std::span<Cloth* const> cloths, const Ball& ball,
                std::span<const FrameForce> forces,
                StepArithmetic arithmetic = StepArithmetic::fast);
