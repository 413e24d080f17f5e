#pragma once

// Scratch buffers of the texture stages. Large ones are written in full
// before they are read, so they are not zeroed first.

#include <memory>
#include <utility>
#include <vector>

template <class T> struct UninitialisedAllocator : std::allocator<T> {
    template <class U> struct rebind { using other = UninitialisedAllocator<U>; };
    template <class U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <class U, class... Args> void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
template <class T> using TexelBuffer = std::vector<T, UninitialisedAllocator<T>>;
using TexelBytes = TexelBuffer<unsigned char>;
