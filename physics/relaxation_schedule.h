#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "physics/distance_constraint.h"
#include "physics/particle.h"
#include "physics/schedule_key.h"

// The relaxations of one whole step (every pass over the constraint list),
// regrouped so that several run at once with identical results.
//
// Two relaxations that share no movable particle commute exactly: each reads
// and writes only its own ends, and a pinned end is never written. So any order
// that keeps, for every movable particle, the order of the relaxations touching
// it yields the same bits as the sequential passes. The schedule sorts the
// relaxations into levels (a relaxation's level is one more than the last level
// that touched either of its movable ends) and cuts each level into groups of
// `lanes` relaxations, padded with inert lanes. Within a group no movable
// particle appears twice, so the group's loads, arithmetic and stores can run
// side by side.
//
// Each level also fills whole blocks of `groupsPerBlock` groups, padded with
// inert groups, so the groups of a block are independent of each other too: a
// kernel can interleave them, letting one group's loads and shuffles overlap
// another's square root and division instead of waiting on one chain of
// latencies at a time.
struct RelaxationSchedule {
    // Lanes are flagged in 16-bit halves of one word per group.
    static constexpr int kMaxLanes = 16;

    int lanes = 0;
    int groupsPerBlock = 1;
    // A multiple of groupsPerBlock.
    int groupCount = 0;
    // Per lane: byte offsets of the two ends' rows in the step's position rows
    // (vec3_rows.h), index * kRowBytes, so that a kernel adds them to the base
    // address as they are. Padding lanes name the spare row just past the last
    // particle.
    std::vector<std::uint32_t> offsetA;
    std::vector<std::uint32_t> offsetB;
    std::vector<float> restLength;
    // Per group: a movable word (relaxation_kernels.h). Padding lanes have
    // neither bit.
    std::vector<std::uint32_t> movable;

    // Whether this schedule was built for the cloth state given (ScheduleKey)
    // with this width and block.
    bool matches(const std::vector<Particle>& particles,
                 const std::vector<DistanceConstraint>& constraints, int lanesWanted,
                 int groupsPerBlockWanted) const {
        return key.matches(particles, constraints, lanesWanted, groupsPerBlockWanted);
    }

    // Rebuilds the schedule for this cloth state. Afterwards usable() is false
    // when the cloth cannot be scheduled (too many particles for 32-bit byte
    // offsets, a lane count outside 1..kMaxLanes, a block of no group, or a
    // constraint end outside the particle array); the caller then steps the
    // plain way.
    void build(const std::vector<Particle>& particles,
               const std::vector<DistanceConstraint>& constraints, int passes, int lanesWanted,
               int groupsPerBlockWanted);

    bool usable() const { return usableState; }

  private:
    bool usableState = false;
    ScheduleKey key;
};
