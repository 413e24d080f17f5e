#include <cmath>

#include "physics/relaxation_kernels.h"

// One lane at a time. The schedule still helps: consecutive relaxations of a
// level are independent, so their square roots and divisions overlap.
void relaxScheduleScalar(const RelaxationSchedule& schedule, float* x, float* y, float* z) {
    const auto width = static_cast<std::size_t>(schedule.lanes);
    for (std::size_t group = 0; group < static_cast<std::size_t>(schedule.groupCount); ++group) {
        const std::uint32_t flags = schedule.movable[group];
        for (std::size_t lane = 0; lane < width; ++lane) {
            const bool movableA = ((flags >> lane) & 1u) != 0;
            const bool movableB = ((flags >> (16 + lane)) & 1u) != 0;
            if (!movableA && !movableB) {
                continue;
            }
            const std::size_t i = group * width + lane;
            const std::size_t a = schedule.particleA[i];
            const std::size_t b = schedule.particleB[i];
            const float dx = x[b] - x[a];
            const float dy = y[b] - y[a];
            const float dz = z[b] - z[a];
            const float current = std::sqrt(dx * dx + dy * dy + dz * dz);
            if (current == 0.0f) {
                continue;
            }
            const float k = 1.0f - schedule.restLength[i] / current;
            const float hx = (dx * k) * 0.5f;
            const float hy = (dy * k) * 0.5f;
            const float hz = (dz * k) * 0.5f;
            if (movableA) {
                x[a] += hx;
                y[a] += hy;
                z[a] += hz;
            }
            if (movableB) {
                x[b] += -hx;
                y[b] += -hy;
                z[b] += -hz;
            }
        }
    }
}
