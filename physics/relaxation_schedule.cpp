#include "physics/relaxation_schedule.h"

#include <algorithm>

namespace {

// Largest particle count whose indices, and the spare slot after them, fit 16 bits.
constexpr std::size_t kMaxScheduledParticles = 0xffff;

struct Relaxation {
    std::uint16_t a;
    std::uint16_t b;
    float restLength;
    bool movableA;
    bool movableB;
};

} // namespace

bool RelaxationSchedule::matches(const std::vector<Particle>& particles,
                                 const std::vector<DistanceConstraint>& constraints,
                                 int lanesWanted) const {
    if (lanes != lanesWanted || builtParticles != particles.data() ||
        builtConstraints != constraints.data() || builtConstraintCount != constraints.size() ||
        builtMovable.size() != particles.size()) {
        return false;
    }
    for (std::size_t i = 0; i < particles.size(); ++i) {
        if (builtMovable[i] != static_cast<std::uint8_t>(particles[i].movable)) {
            return false;
        }
    }
    return true;
}

void RelaxationSchedule::build(const std::vector<Particle>& particles,
                               const std::vector<DistanceConstraint>& constraints, int passes,
                               int lanesWanted) {
    lanes = lanesWanted;
    builtParticles = particles.data();
    builtConstraints = constraints.data();
    builtConstraintCount = constraints.size();
    builtMovable.resize(particles.size());
    for (std::size_t i = 0; i < particles.size(); ++i) {
        builtMovable[i] = static_cast<std::uint8_t>(particles[i].movable);
    }
    particleA.clear();
    particleB.clear();
    restLength.clear();
    movable.clear();
    groupCount = 0;
    usableState = false;

    const std::size_t count = particles.size();
    if (count > kMaxScheduledParticles || lanes < 1 || lanes > kMaxLanes) {
        return;
    }
    std::vector<std::uint16_t> ends(2 * constraints.size());
    for (std::size_t i = 0; i < constraints.size(); ++i) {
        const Particle* base = particles.data();
        const Particle* ab[2] = {constraints[i].particleA, constraints[i].particleB};
        for (int e = 0; e < 2; ++e) {
            if (ab[e] < base || ab[e] >= base + count) {
                return;
            }
            ends[2 * i + static_cast<std::size_t>(e)] = static_cast<std::uint16_t>(ab[e] - base);
        }
    }

    // lastLevel[p]: level of the latest relaxation that moves particle p, -1 before any.
    std::vector<int> lastLevel(count, -1);
    std::vector<std::vector<Relaxation>> levels;
    for (int pass = 0; pass < passes; ++pass) {
        for (std::size_t i = 0; i < constraints.size(); ++i) {
            const Relaxation r{ends[2 * i], ends[2 * i + 1], constraints[i].restLength,
                               particles[ends[2 * i]].movable, particles[ends[2 * i + 1]].movable};
            if (!r.movableA && !r.movableB) {
                continue;
            }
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
            if (static_cast<std::size_t>(level) == levels.size()) {
                levels.emplace_back();
            }
            levels[static_cast<std::size_t>(level)].push_back(r);
        }
    }

    const auto spare = static_cast<std::uint16_t>(count);
    const auto width = static_cast<std::size_t>(lanes);
    for (const std::vector<Relaxation>& level : levels) {
        for (std::size_t first = 0; first < level.size(); first += width) {
            std::uint32_t flags = 0;
            for (std::size_t lane = 0; lane < width; ++lane) {
                if (first + lane < level.size()) {
                    const Relaxation& r = level[first + lane];
                    particleA.push_back(r.a);
                    particleB.push_back(r.b);
                    restLength.push_back(r.restLength);
                    flags |= (r.movableA ? 1u : 0u) << lane;
                    flags |= (r.movableB ? 1u : 0u) << (16 + lane);
                } else {
                    particleA.push_back(spare);
                    particleB.push_back(spare);
                    restLength.push_back(0.0f);
                }
            }
            movable.push_back(flags);
            ++groupCount;
        }
    }
    usableState = true;
}
