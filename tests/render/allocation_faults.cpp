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
        const int n = count.fetch_add(1);
        if (n == faultAt.load()) {
            if (std::atomic<bool>* cancel = cancelFlag.load()) {
                cancel->store(true);
            } else {
                throw std::bad_alloc();
            }
        }
    }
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

// The array, nothrow and sized forms of the standard library call these.
void* operator new(std::size_t size) {
    return allocate(size);
}

void operator delete(void* block) noexcept {
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
