#pragma once

#include "physics/particle.h"

// A rigid link that restores the distance its two ends had at creation. Each
// relaxation moves every movable end by half of the error.
struct DistanceConstraint {
    float restLength;
    Particle* particleA;
    Particle* particleB;

    DistanceConstraint(Particle* a, Particle* b)
        : restLength(Vec3::length(a->position - b->position)), particleA(a), particleB(b) {}

    // k = 1 - rest / L (a true division) is the fraction of d that is error:
    // positive when too far apart, negative when too close. Coinciding ends give
    // no direction to push along, so the link is skipped for that call.
    void relax() {
        const Vec3 d = particleB->position - particleA->position;
        const float current = Vec3::length(d);
        if (current == 0.0f) {
            return;
        }
        const float k = 1.0f - restLength / current;
        const Vec3 half = (d * k) * 0.5f;
        if (particleA->movable) {
            particleA->position += half;
        }
        if (particleB->movable) {
            particleB->position += -half;
        }
    }
};
