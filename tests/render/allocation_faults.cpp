/*
 * Routes the replaced operator new forms through one malloc-backed allocate(), and the matching
 * deletes through free(). Test code and allocating threads share only the four atomics: arm() sets
 * them, allocate() reads them and advances the count, and disarm() stops the counting but leaves
 * the total readable until the next arm().
 */
#include "allocation_faults.h"

#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> armed{false};
std::atomic<int> count{0};
std::atomic<int> faultAt{-1};
std::atomic<std::atomic<bool>*> cancelFlag{nullptr};

void* allocate(std::size_t size) {
    if (size >= allocfault::kFaultBytes && armed.load()) {
        // fetch_add returns the old value, so numbering starts at 0 and no two threads draw the
        // same number: after arm(2), the third large allocation matches.
        const int n = count.fetch_add(1);
        if (n == faultAt.load()) {
            if (std::atomic<bool>* cancel = cancelFlag.load()) {
                cancel->store(true);
            } else {
                throw std::bad_alloc();
            }
        }
    }
    // malloc(0) may return null, which would be mistaken for exhausted memory.
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return block;
}

} // namespace

namespace allocfault {

void arm(int at, std::atomic<bool>* cancel) {
    count = 0;
    faultAt = at;
    cancelFlag = cancel;
    // Set last, so a thread that sees it true also sees the reset count and new target.
    armed = true;
}

int disarm() {
    armed = false;
    return count.load();
}

int counted() {
    return count.load();
}

} // namespace allocfault

// Every form without an alignment of its own, so that no block is made by
// one allocator and freed by another (the sanitizers' runtime defines each
// form itself).
void* operator new(std::size_t size) {
    return allocate(size);
}

void* operator new[](std::size_t size) {
    return allocate(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        // An injected bad_alloc becomes a null result here, like a real one.
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void operator delete(void* block) noexcept {
    std::free(block);
}

void operator delete[](void* block) noexcept {
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}

void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}

void operator delete(void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}

void operator delete[](void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}
