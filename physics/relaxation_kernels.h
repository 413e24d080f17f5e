#pragma once

#include "physics/relaxation_schedule.h"

// Runs every group of a schedule, in order, on positions held as three arrays
// (x, y, z) with one spare slot after the last particle. Per relaxation, in
// exactly the plain order of operations: d = b - a per component;
// L = sqrt((dx * dx + dy * dy) + dz * dz); nothing happens when L == 0;
// k = 1 - rest / L, a true division; h = (d * k) * 0.5; a += h and b += -h for
// the movable ends.
//
// Each vector kernel takes groups of its own width: the scalar and SSE2 ones 4
// lanes, AVX2 8, AVX-512 16. Call only kernels the processor supports.
void relaxScheduleScalar(const RelaxationSchedule& schedule, float* x, float* y, float* z);
void relaxScheduleSse2(const RelaxationSchedule& schedule, float* x, float* y, float* z);
void relaxScheduleAvx2(const RelaxationSchedule& schedule, float* x, float* y, float* z);
void relaxScheduleAvx512(const RelaxationSchedule& schedule, float* x, float* y, float* z);
