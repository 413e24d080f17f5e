#pragma once

#include "physics/relaxation_schedule.h"
#include "physics/vec3_rows.h"

// Runs every group of a schedule, in order, on a copy of the positions: one
// row per particle (vec3_rows.h), with one spare row after the last particle.
// Per relaxation, in exactly the plain order of operations: d = b - a per
// component; L = sqrt((dx * dx + dy * dy) + dz * dz); nothing moves when
// L == 0; k = 1 - rest / L, a true division; h = (d * k) * 0.5; a += h and
// b += -h for the movable ends.
//
// The vector kernels load each group's ends as whole particles, transpose them
// into x, y and z vectors, compute every lane at once and transpose back; a
// lane that must not move stores back the bits it loaded. The vector kernels
// take groups of their own width: SSE2 4 lanes, AVX2 8, AVX-512 16; the scalar
// one takes any width, schedule.lanes. Call only kernels the processor supports.

void relaxScheduleScalar(const RelaxationSchedule& schedule, float* positions);
void relaxScheduleSse2(const RelaxationSchedule& schedule, float* positions);
void relaxScheduleAvx2(const RelaxationSchedule& schedule, float* positions);
void relaxScheduleAvx512(const RelaxationSchedule& schedule, float* positions);
