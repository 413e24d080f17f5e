#pragma once

#include <cstdint>
#include <vector>

#include "physics/distance_constraint.h"
#include "physics/particle.h"
#include "physics/relaxation_kernels.h"
#include "physics/schedule_key.h"

// The relaxations of one whole step on a grid cloth, as column streams that
// vector lanes run side by side, with identical results.
//
// Relaxation passes visit the grid's links sweep by sweep (every pass is a
// span-1 sweep, then a span-2 sweep; grid_links.h), column by column, row by
// row. A cell (column c, row r) of a sweep of span s relaxes up to four links,
// in this order: across (c, r)-(c + s, r), down (c, r)-(c, r + s), diagonal
// (c, r)-(c + s, r + s) and antidiagonal (c + s, r)-(c, r + s). They touch the
// particles of rows r and r + s of columns c and c + s only, so a sweep's cells
// of one column split into s streams by row parity (rows p, p + s, p + 2s, ...)
// that share no particle.
//
// A lane runs one stream at a time and keeps the two particles of the current
// row in registers: each step it loads the next row's two particles, relaxes
// the cell's links, stores the current row's two particles, and the loaded row
// becomes the current one. A stream takes one step before its first cell to
// load its first row, which can be the step of the lane's previous stream's
// last cell, as that cell's links never reach the row below. A particle is
// thus in memory or in exactly one lane.
//
// Streams are placed on lanes greedily in relaxation order: a stream starts at
// the first step at which a lane is free and every particle it loads was stored,
// one step or more earlier, by every earlier stream that touched it. So each
// particle sees its relaxations in the order of the sequential passes, and any
// two relaxations running at once share no particle: the same bits as the plain
// passes. Of the free lanes, the stream takes the one that became free last,
// keeping earlier ones for streams that can start earlier.
//
// Lanes come in `sets` of `lanes`: a kernel runs the sets of a step together,
// so the chains of latencies of different sets overlap.
struct RelaxationStreams {
    static constexpr int kMaxLanes = 16;

    int stepCount = 0;
    // Per step and set, kStreamColumns * lanes byte offsets of the rows the
    // step loads (a particle's index * 16; the spare row past the last particle
    // where a lane has nothing to load). One block of spare rows leads: step t
    // loads block t + 1 and stores its current rows to block t, where they were
    // loaded.
    std::vector<std::uint32_t> loadOffset;
    // Per step and set, kStreamLinks * lanes rest lengths, link by link in
    // cell order; 0 where a lane has no such link.
    std::vector<float> restLength;
    // Per step, set and link: a movable word. An absent link has neither bit.
    std::vector<std::uint32_t> movable;

    bool matches(const std::vector<Particle>& particles,
                 const std::vector<DistanceConstraint>& constraints, int lanes, int sets) const {
        return key.matches(particles, constraints, lanes, sets);
    }

    // Rebuilds the streams. Afterwards usable() is false when the constraints
    // are not exactly the links of a columns x rows grid over `particles` in
    // creation order, or the sizes are out of range; the caller then runs
    // another schedule.
    void build(const std::vector<Particle>& particles,
               const std::vector<DistanceConstraint>& constraints, int columns, int rows,
               int passes, int lanes, int sets);

    bool usable() const { return usableState; }

  private:
    bool usableState = false;
    ScheduleKey key;
};
