#pragma once
// The pictures the texture tests prepare: photograph-like ramps with noise.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// Smooth ramps with a little noise, from a fixed seed; `flat` paints every
// other 4 x 4 block one colour (a block with no colour axis) and some texels
// at the extremes 0 and 255.
inline std::vector<unsigned char> picture(int width, int height, int channels, std::uint32_t seed,
                                          bool flat = false) {
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * channels);
    std::uint32_t state = seed;
    auto noise = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<int>(state >> 27); // 0..31
    };
    std::size_t k = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool plain = flat && ((x / 4 + y / 4) % 2 == 0);
            for (int c = 0; c < channels; ++c, ++k) {
                const int ramp = (c % 2 == 0 ? x * 255 / std::max(1, width - 1)
                                             : y * 255 / std::max(1, height - 1));
                const int value = ramp / 2 + 64 + noise();
                pixels[k] = static_cast<unsigned char>(
                    plain ? 40 * (c + 1) : (flat && x % 7 == 0 ? (y % 2) * 255 : value));
            }
        }
    }
    return pixels;
}
