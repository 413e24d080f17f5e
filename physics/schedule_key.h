#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "physics/distance_constraint.h"
#include "physics/particle.h"

// What a relaxation schedule was built for: the constraint list (storage and
// length), the particle array and its pinning, and the shape the kernel asked
// for (lanes, and groups per block or sets of lanes). Constraints are never
// edited in place once built, so a change to the list shows up as a change of
// its storage or length.
struct ScheduleKey {
    const Particle* particles = nullptr;
    const DistanceConstraint* constraints = nullptr;
    std::size_t constraintCount = 0;
    std::vector<std::uint8_t> movable;
    int lanes = 0;
    int shape = 0;

    void record(const std::vector<Particle>& ps, const std::vector<DistanceConstraint>& cs,
                int lanesIn, int shapeIn) {
        particles = ps.data();
        constraints = cs.data();
        constraintCount = cs.size();
        lanes = lanesIn;
        shape = shapeIn;
        movable.resize(ps.size());
        for (std::size_t i = 0; i < ps.size(); ++i) {
            movable[i] = static_cast<std::uint8_t>(ps[i].movable);
        }
    }

    bool matches(const std::vector<Particle>& ps, const std::vector<DistanceConstraint>& cs,
                 int lanesIn, int shapeIn) const {
        if (lanes != lanesIn || shape != shapeIn || particles != ps.data() ||
            constraints != cs.data() || constraintCount != cs.size() ||
            movable.size() != ps.size()) {
            return false;
        }
        for (std::size_t i = 0; i < ps.size(); ++i) {
            if (movable[i] != static_cast<std::uint8_t>(ps[i].movable)) {
                return false;
            }
        }
        return true;
    }
};
