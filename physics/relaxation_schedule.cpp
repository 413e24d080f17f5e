/*
 * Turns the repeated passes over the constraint list into flat per-lane arrays that a kernel can
 * walk group by group. The constraints' particle pointers first become indices. Each relaxation
 * then gets the lowest level its movable ends allow, and each level is sorted and written out as
 * padded groups. Levels must be assigned in sequential pass order and written out in rising order,
 * because both stages track the last write to each particle.
 */
#include "physics/relaxation_schedule.h"

#include <algorithm>

#include "physics/relaxation_kernels.h"
#include "physics/vec3_rows.h"

namespace {

// One constraint in one pass, so the same constraint appears here once per pass unless both its
// ends are pinned.
struct Relaxation {
    std::uint32_t a;
    std::uint32_t b;
    float restLength;
    bool movableA;
    bool movableB;
};

} // namespace

void RelaxationSchedule::build(const std::vector<Particle>& particles,
                               const std::vector<DistanceConstraint>& constraints, int passes,
                               int lanesWanted, int groupsPerBlockWanted) {
    lanes = lanesWanted;
    groupsPerBlock = groupsPerBlockWanted;
    // Recorded before the checks below, so matches() also holds for input that build rejected; a
    // match alone does not mean that usable() is true.
    key.record(particles, constraints, lanes, groupsPerBlock);
    offsetA.clear();
    offsetB.clear();
    restLength.clear();
    movable.clear();
    groupCount = 0;
    usableState = false;

    const std::size_t count = particles.size();
    if (count > kMaxRowOffsetParticles || lanes < 1 || lanes > kMaxLanes || groupsPerBlock < 1) {
        return;
    }
    std::vector<std::uint32_t> ends(2 * constraints.size());
    for (std::size_t i = 0; i < constraints.size(); ++i) {
        const Particle* base = particles.data();
        const Particle* ab[2] = {constraints[i].particleA, constraints[i].particleB};
        for (int e = 0; e < 2; ++e) {
            // One end outside the array rejects the whole schedule. Nothing has been written out
            // yet, so the arrays stay empty.
            if (ab[e] < base || ab[e] >= base + count) {
                return;
            }
            ends[2 * i + static_cast<std::size_t>(e)] = static_cast<std::uint32_t>(ab[e] - base);
        }
    }

    // lastLevel[p]: level of the latest relaxation that moves particle p, -1 before any.
    std::vector<int> lastLevel(count, -1);
    std::vector<std::vector<Relaxation>> levels;
    // lastLevel carries over from pass to pass, so relaxations of different passes can share a
    // level when they move no common particle.
    for (int pass = 0; pass < passes; ++pass) {
        for (std::size_t i = 0; i < constraints.size(); ++i) {
            const Relaxation r{ends[2 * i], ends[2 * i + 1], constraints[i].restLength,
                               particles[ends[2 * i]].movable, particles[ends[2 * i + 1]].movable};
            if (!r.movableA && !r.movableB) {
                continue;
            }
            // With movable ends last moved at levels 2 and 0, the level is 3, and both ends then
            // record 3. A pinned end sets no bound, so links that share only a pinned particle can
            // share a level.
            int level = 0;
            if (r.movableA) {
                level = std::max(level, lastLevel[r.a] + 1);
            }
            if (r.movableB) {
                level = std::max(level, lastLevel[r.b] + 1);
            }
            if (r.movableA) {
                lastLevel[r.a] = level;
            }
            if (r.movableB) {
                lastLevel[r.b] = level;
            }
            // A level is at most one past the highest so far, so adding a single entry is enough.
            if (static_cast<std::size_t>(level) == levels.size()) {
                levels.emplace_back();
            }
            levels[static_cast<std::size_t>(level)].push_back(r);
        }
    }

    const auto spare = static_cast<std::uint32_t>(count);
    const auto offset = [](std::uint32_t index) {
        return static_cast<std::uint32_t>(index * kRowBytes);
    };
    const auto width = static_cast<std::size_t>(lanes);
    const auto block = static_cast<std::size_t>(groupsPerBlock);
    // lastGroup[p]: the latest group that moves particle p, -1 before any.
    std::vector<long> lastGroup(count, -1);
    const auto readyAfter = [&lastGroup](const Relaxation& r) {
        return std::max(r.movableA ? lastGroup[r.a] : -1L, r.movableB ? lastGroup[r.b] : -1L);
    };
    for (std::vector<Relaxation>& level : levels) {
        // Within a level, relaxations whose ends were moved earliest go first,
        // so that a group rarely reads rows the groups just before it are still
        // writing: the processor can then start it before they finish.
        std::stable_sort(level.begin(), level.end(),
                         [&readyAfter](const Relaxation& x, const Relaxation& y) {
                             return readyAfter(x) < readyAfter(y);
                         });
        // 21 relaxations at width 8 need 3 groups; with blocks of 2 that becomes 4 groups, so 11
        // of the 32 lanes are padding.
        const std::size_t groups = (level.size() + width - 1) / width;
        const std::size_t blockedGroups = (groups + block - 1) / block * block;
        for (std::size_t g = 0; g < blockedGroups; ++g) {
            const std::size_t first = g * width;
            std::uint32_t flags = 0;
            for (std::size_t lane = 0; lane < width; ++lane) {
                if (first + lane < level.size()) {
                    const Relaxation& r = level[first + lane];
                    if (r.movableA) {
                        // groupCount is still the index of the group being filled, as it only
                        // advances after the last lane.
                        lastGroup[r.a] = groupCount;
                    }
                    if (r.movableB) {
                        lastGroup[r.b] = groupCount;
                    }
                    offsetA.push_back(offset(r.a));
                    offsetB.push_back(offset(r.b));
                    restLength.push_back(r.restLength);
                    flags |= movableBits(r.movableA, r.movableB, lane);
                } else {
                    offsetA.push_back(offset(spare));
                    offsetB.push_back(offset(spare));
                    restLength.push_back(0.0f);
                }
            }
            movable.push_back(flags);
            ++groupCount;
        }
    }
    // An empty constraint list or zero passes also gets here, giving a usable schedule with no
    // groups.
    usableState = true;
}
