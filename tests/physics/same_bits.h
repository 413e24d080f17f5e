/*
 * Compares two cloths' particles index by index, stopping at the first mismatch.
 */
#pragma once

#include <cstddef>
#include <cstring>

#include "physics/cloth.h"

// Every particle's position, previous position and acceleration equal to
// the bit.
inline bool sameBits(const Cloth& a, const Cloth& b) {
    // The loop below indexes b by a's count, so a shorter b would be read past its end.
    if (a.particles.size() != b.particles.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.particles.size(); ++i) {
        const Particle& p = a.particles[i];
        const Particle& q = b.particles[i];
        // Unlike ==, memcmp tells -0 from +0 and accepts NaNs with identical bits.
        if (std::memcmp(&p.position, &q.position, sizeof(Vec3)) != 0 ||
            std::memcmp(&p.previousPosition, &q.previousPosition, sizeof(Vec3)) != 0 ||
            std::memcmp(&p.acceleration, &q.acceleration, sizeof(Vec3)) != 0) {
            return false;
        }
    }
    return true;
}
