#pragma once

// The third stage of a texture: the image reduced to the largest texture the
// driver takes, and the sums behind every mipmap level. No GL.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "render/texel_buffer.h"
#include "render/texture_workers.h"

namespace texture_stage {

// Box averages. A texel of a reduced image is the sum of a block of the
// image, plus half the block's area, divided by the area. The sum is kept in
// 32-bit int arithmetic, which wraps for blocks of more than about 8.4
// million bytes of high value (the 1 x 1 level of a bright 4096 x 4096
// image); the wrapped sum and C's division truncating toward zero give those
// texels, and are kept.
inline unsigned char blockAverage(std::uint32_t sum, std::uint32_t area) {
    const auto rounded = static_cast<std::int32_t>(sum + (area >> 1));
    return static_cast<unsigned char>(rounded / static_cast<std::int32_t>(area));
}

// The image reduced by whole blocks of blockX x blockY texels, each block
// summed straight from the image. Used only to fit an image into the largest
// texture the driver takes.
inline TexelBytes reducedByBlocks(const TexelBytes& image, int width, int height, int channels,
                                  int blockX, int blockY) {
    const int newWidth = std::max(1, width / blockX);
    const int newHeight = std::max(1, height / blockY);
    TexelBytes out(static_cast<std::size_t>(newWidth) * newHeight * channels);
    for (int j = 0; j < newHeight; ++j) {
        for (int i = 0; i < newWidth; ++i) {
            // A block that runs past the image is cut at its edge.
            const int spanX = blockX * (i + 1) > width ? width - i * blockX : blockX;
            const int spanY = blockY * (j + 1) > height ? height - j * blockY : blockY;
            const auto area = static_cast<std::uint32_t>(spanX * spanY);
            for (int c = 0; c < channels; ++c) {
                std::uint32_t sum = 0;
                for (int v = 0; v < spanY; ++v) {
                    const unsigned char* from =
                        image.data() +
                        ((static_cast<std::size_t>(j) * blockY + v) * width +
                         static_cast<std::size_t>(i) * blockX) *
                            channels +
                        c;
                    for (int u = 0; u < spanX; ++u) {
                        sum += from[static_cast<std::size_t>(u) * channels];
                    }
                }
                out[(static_cast<std::size_t>(j) * newWidth + i) * channels + c] =
                    blockAverage(sum, area);
            }
        }
    }
    return out;
}

// Sums of the mipmap pyramid. Level L's texel averages a block of 2^L x 2^L
// texels of level 0 (cut to the image where a side is shorter), so its sum is
// the sum of the sums of its (up to) four children at level L - 1.
// One row of sums from one row of children (`lower` null when the children
// are a single row).
template <int channels, class Child, class Sum>
void sumChildRow(const Child* upper, const Child* lower, int childWidth, Sum* to) {
    if (childWidth < 2) {
        for (int c = 0; c < channels; ++c) {
            to[c] = static_cast<Sum>(lower != nullptr ? upper[c] + lower[c] : upper[c]);
        }
        return;
    }
    const int width = childWidth / 2;
    if (lower == nullptr) {
        for (int i = 0; i < width; ++i, upper += 2 * channels, to += channels) {
            for (int c = 0; c < channels; ++c) {
                to[c] = static_cast<Sum>(upper[c] + upper[c + channels]);
            }
        }
        return;
    }
    for (int i = 0; i < width; ++i, upper += 2 * channels, lower += 2 * channels, to += channels) {
        for (int c = 0; c < channels; ++c) {
            to[c] =
                static_cast<Sum>(upper[c] + upper[c + channels] + lower[c] + lower[c + channels]);
        }
    }
}

template <class Sum, int channels, class Children>
TexelBuffer<Sum> childSums(const Children& children, int childWidth, int childHeight,
                           TextureWorkers& workers) {
    const int width = std::max(1, childWidth / 2);
    const int height = std::max(1, childHeight / 2);
    TexelBuffer<Sum> sums(static_cast<std::size_t>(width) * height * channels);
    const std::size_t childRow = static_cast<std::size_t>(childWidth) * channels;
    workers.forEach(height, static_cast<std::int64_t>(sums.size() * sizeof(Sum)),
                    [&](int rowBegin, int rowEnd) {
                        for (int j = rowBegin; j < rowEnd; ++j) {
                            const auto* upper =
                                children.data() +
                                childRow * static_cast<std::size_t>(childHeight >= 2 ? 2 * j : j);
                            sumChildRow<channels>(
                                upper, childHeight >= 2 ? upper + childRow : nullptr, childWidth,
                                sums.data() + static_cast<std::size_t>(j) * width * channels);
                        }
                    });
    return sums;
}

// The areas of mipmap blocks are powers of two: a sum that did not wrap is
// divided by a shift, which truncates as the division does.
template <class Sum>
void averagesInto(const Sum* sums, std::size_t count, std::uint32_t area, unsigned char* out) {
    int shift = 0;
    while ((1u << shift) < area) {
        ++shift;
    }
    const std::uint32_t half = area >> 1;
    for (std::size_t k = 0; k < count; ++k) {
        const auto rounded = static_cast<std::uint32_t>(sums[k]) + half;
        out[k] = rounded < 0x80000000u ? static_cast<unsigned char>(rounded >> shift)
                                       : blockAverage(static_cast<std::uint32_t>(sums[k]), area);
    }
}

template <class Sums> TexelBytes averagesOf(const Sums& sums, std::uint32_t area) {
    TexelBytes out(sums.size());
    averagesInto(sums.data(), sums.size(), area, out.data());
    return out;
}

} // namespace texture_stage
