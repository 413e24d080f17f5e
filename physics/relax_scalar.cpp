/*
 * Relaxes links in place, one lane after another; later groups may read rows that earlier ones
 * moved, so groups must run in order.
 */
#include <cmath>
#include <cstddef>

#include "physics/relaxation_kernels.h"

// One lane at a time. The schedule still helps: consecutive relaxations of a
// level are independent, so their square roots and divisions overlap.
void relaxGroupsScalar(const RelaxationGroups& groups, float* positions) {
    const auto width = static_cast<std::size_t>(groups.lanes);
    char* base = reinterpret_cast<char*>(positions);
    for (std::size_t group = 0; group < static_cast<std::size_t>(groups.groupCount); ++group) {
        const std::uint32_t flags = groups.movable[group];
        for (std::size_t lane = 0; lane < width; ++lane) {
            const bool movableA = ((flags >> lane) & 1u) != 0;
            const bool movableB = ((flags >> (kEndBShift + lane)) & 1u) != 0;
            // With neither flag set, the lane's offsets are never read.
            if (!movableA && !movableB) {
                continue;
            }
            // Width 4, group 3, lane 2 gives entry 14; the movable word is indexed by group alone.
            const std::size_t i = group * width + lane;
            float* a = reinterpret_cast<float*>(base + groups.offsetA[i]);
            float* b = reinterpret_cast<float*>(base + groups.offsetB[i]);
            const float dx = b[0] - a[0];
            const float dy = b[1] - a[1];
            const float dz = b[2] - a[2];
            const float current = std::sqrt(dx * dx + dy * dy + dz * dz);
            // Coinciding ends would divide by zero below; a NaN length fails this test and goes
            // on.
            if (current == 0.0f) {
                continue;
            }
            // Rest 1 and length 2 give k = 0.5 and a shift of 0.5 per movable end, leaving 1
            // between them, or 1.5 if one is pinned.
            const float k = 1.0f - groups.restLength[i] / current;
            const float hx = (dx * k) * 0.5f;
            const float hy = (dy * k) * 0.5f;
            const float hz = (dz * k) * 0.5f;
            if (movableA) {
                a[0] += hx;
                a[1] += hy;
                a[2] += hz;
            }
            if (movableB) {
                b[0] += -hx;
                b[1] += -hy;
                b[2] += -hz;
            }
        }
    }
}
