#pragma once

// Faults injected into a texture load through the allocator, in place of a
// stage failing or the user cancelling during it: while armed, the n-th
// allocation of at least kFaultBytes through operator new, on any thread,
// throws std::bad_alloc, or sets a cancel flag. allocation_faults.cpp
// replaces the global operator new of the test executable it is linked into.

#include <atomic>
#include <cstddef>

namespace allocfault {

// Smaller allocations (strings, the workers' bookkeeping) are not counted.
constexpr std::size_t kFaultBytes = 1024;

// From now on, counts the allocations of at least kFaultBytes; the one
// numbered `at` (from 0) throws std::bad_alloc when `cancel` is null, else
// sets *cancel and succeeds. A negative `at` only counts.
void arm(int at, std::atomic<bool>* cancel = nullptr);

// Stops counting; returns how many were counted since arm().
int disarm();

// The count so far.
int counted();

} // namespace allocfault
