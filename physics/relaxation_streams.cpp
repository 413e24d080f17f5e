#include "physics/relaxation_streams.h"

#include <algorithm>
#include <cstddef>

#include "physics/grid_links.h"
#include "physics/vec3_rows.h"

namespace {

// Slot of a grid cell's link in a table of every (span, column, row, link).
std::size_t linkSlot(int span, int column, int row, GridLink kind, int columns, int rows) {
    const auto n = [](int v) { return static_cast<std::size_t>(v); };
    return ((n(span - 1) * n(columns) + n(column)) * n(rows) + n(row)) * kGridLinkKinds +
           n(static_cast<int>(kind));
}

// The index in `constraints` of every grid link, -1 where the grid has no such
// link. False when the list is not exactly the grid's links in creation order.
bool findGridLinks(const std::vector<Particle>& particles,
                   const std::vector<DistanceConstraint>& constraints, int columns, int rows,
                   std::vector<long>& index) {
    // Sized to the first slot a further span would take.
    index.assign(linkSlot(kGridSpans + 1, 0, 0, GridLink::Across, columns, rows), -1);
    const Particle* base = particles.data();
    std::size_t next = 0;
    bool same = true;
    forEachGridLink(columns, rows,
                    [&](int span, int c, int r, GridLink kind, GridPoint a, GridPoint b) {
                        if (!same || next == constraints.size() ||
                            constraints[next].particleA != base + a.column + a.row * columns ||
                            constraints[next].particleB != base + b.column + b.row * columns) {
                            same = false;
                            return;
                        }
                        index[linkSlot(span, c, r, kind, columns, rows)] = static_cast<long>(next);
                        ++next;
                    });
    return same && next == constraints.size();
}

// The lane a stream that can start at step `ready` goes to: of the lanes free
// by then, the one that became free last; when none is, the one free first.
std::size_t pickLane(const std::vector<long>& freeFrom, long ready) {
    std::size_t best = 0;
    for (std::size_t lane = 1; lane < freeFrom.size(); ++lane) {
        const bool fits = freeFrom[lane] <= ready;
        const bool bestFits = freeFrom[best] <= ready;
        const bool better = fits == bestFits ? (fits ? freeFrom[lane] > freeFrom[best]
                                                     : freeFrom[lane] < freeFrom[best])
                                             : fits;
        if (better) {
            best = lane;
        }
    }
    return best;
}

} // namespace

void RelaxationStreams::build(const std::vector<Particle>& particles,
                              const std::vector<DistanceConstraint>& constraints, int columns,
                              int rows, int passes, int lanes, int sets) {
    key.record(particles, constraints, lanes, sets);
    loadOffset.clear();
    restLength.clear();
    movable.clear();
    stepCount = 0;
    usableState = false;

    const std::size_t count = particles.size();
    if (lanes < 1 || lanes > kMaxLanes || sets < 1 || columns < 1 || rows < 1 ||
        count != static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows) ||
        count > kMaxRowOffsetParticles) {
        return;
    }
    std::vector<long> linkIndex;
    if (!findGridLinks(particles, constraints, columns, rows, linkIndex)) {
        return;
    }

    const auto offset = [](std::size_t index) {
        return static_cast<std::uint32_t>(index * kRowBytes);
    };
    const std::uint32_t spare = offset(count);
    const auto width = static_cast<std::size_t>(lanes);
    const auto setCount = static_cast<std::size_t>(sets);
    const std::size_t loadBlock = kStreamColumns * width;
    const std::size_t restBlock = kStreamLinks * width;
    // The leading block of spare rows; steps are added with every lane idle
    // until streams fill them.
    loadOffset.assign(setCount * loadBlock, spare);
    const auto reach = [&](long step) {
        while (stepCount <= step) {
            loadOffset.resize(loadOffset.size() + setCount * loadBlock, spare);
            restLength.resize(restLength.size() + setCount * restBlock, 0.0f);
            movable.resize(movable.size() + setCount * kStreamLinks, 0u);
            ++stepCount;
        }
    };

    // lastStored[p]: the step that last stored particle p, -1 before any.
    std::vector<long> lastStored(count, -1);
    // freeFrom[lane]: the first step from which the lane runs no stream.
    std::vector<long> freeFrom(setCount * width, 0);
    const auto place = [&](int span, int c, int parity) {
        const int partner = c + span;
        const bool hasPartner = partner < columns;
        // Cell j of the stream is row parity + j * span; its row is loaded at
        // step start + j into block start + j + 1, and the cell runs at step
        // start + j + 1, which stores the row back to that block.
        const long cells = (rows - parity + span - 1) / span;
        const auto at = [&](int column, long j) {
            return static_cast<std::size_t>(column + (parity + j * span) * columns);
        };
        long ready = 0;
        for (long j = 0; j < cells; ++j) {
            ready = std::max(ready, lastStored[at(c, j)] + 1 - j);
            if (hasPartner) {
                ready = std::max(ready, lastStored[at(partner, j)] + 1 - j);
            }
        }
        const std::size_t lane = pickLane(freeFrom, ready);
        const long start = std::max(freeFrom[lane], ready);
        reach(start + cells);
        const std::size_t set = lane / width;
        const std::size_t l = lane % width;
        for (long j = 0; j < cells; ++j) {
            const auto step = static_cast<std::size_t>(start + j + 1);
            const std::size_t block = step * setCount + set;
            loadOffset[block * loadBlock + l] = offset(at(c, j));
            if (hasPartner) {
                loadOffset[block * loadBlock + width + l] = offset(at(partner, j));
            }
            const auto row = static_cast<int>(parity + j * span);
            for (int k = 0; k < kStreamLinks; ++k) {
                const long index =
                    linkIndex[linkSlot(span, c, row, static_cast<GridLink>(k), columns, rows)];
                if (index < 0) {
                    continue;
                }
                const DistanceConstraint& link = constraints[static_cast<std::size_t>(index)];
                const auto kind = static_cast<std::size_t>(k);
                restLength[block * restBlock + kind * width + l] = link.restLength;
                movable[block * kStreamLinks + kind] |=
                    movableBits(link.particleA->movable, link.particleB->movable, l);
            }
            lastStored[at(c, j)] = start + j + 1;
            if (hasPartner) {
                lastStored[at(partner, j)] = start + j + 1;
            }
        }
        // The last cell's step loads a row it never relaxes with when no link
        // reaches below it (always so on a grid: every link of the last cell
        // stays in its row), so the lane's next stream can load its first row
        // there; such a link's masked relaxation leaves both rows as loaded.
        const auto lastRow = static_cast<int>(parity + (cells - 1) * span);
        bool reachesBelow = false;
        for (int k = static_cast<int>(GridLink::Down); k < kStreamLinks; ++k) {
            reachesBelow =
                reachesBelow ||
                linkIndex[linkSlot(span, c, lastRow, static_cast<GridLink>(k), columns, rows)] >= 0;
        }
        freeFrom[lane] = start + cells + (reachesBelow ? 1 : 0);
    };
    for (int pass = 0; pass < passes; ++pass) {
        for (int span = 1; span <= kGridSpans; ++span) {
            for (int c = 0; c < columns; ++c) {
                for (int parity = 0; parity < span && parity < rows; ++parity) {
                    place(span, c, parity);
                }
            }
        }
    }
    usableState = true;
}
