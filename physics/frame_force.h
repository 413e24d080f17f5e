#pragma once

#include "physics/vec3.h"

// What one force source adds to a cloth in a frame: its effective force, on
// the faces as wind or on every particle as a uniform force.
struct FrameForce {
    Vec3 force;
    bool wind;
};
