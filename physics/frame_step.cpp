/*
 * Drives each cloth through its frame by calling Cloth's methods, with one flag picking the fast
 * or plain variants for both forces and step.
 */
#include "physics/frame_step.h"

#include "physics/constants.h"

void stepCloth(Cloth& cloth, const Ball& ball, std::span<const FrameForce> forces,
               StepArithmetic arithmetic) {
    const bool plain = arithmetic == StepArithmetic::plain;
    cloth.collideWithSphere(ball.radius, ball.centre);
    if (plain) {
        for (const FrameForce& f : forces) {
            if (f.wind) {
                cloth.applyWindPlain(f.force);
            } else {
                cloth.applyUniformForce(f.force);
            }
        }
    } else {
        cloth.applyForces(forces);
    }
    // Gravity is not in `forces`, so it applies even when that list is empty.
    cloth.applyUniformForce(kGravity);
    if (plain) {
        cloth.stepPlain();
    } else {
        cloth.step();
    }
}

void stepCloths(std::span<Cloth* const> cloths, const Ball& ball,
                std::span<const FrameForce> forces, StepArithmetic arithmetic) {
    // Entries must be non-null; a cloth listed twice advances two steps.
    for (Cloth* cloth : cloths) {
        stepCloth(*cloth, ball, forces, arithmetic);
    }
}
