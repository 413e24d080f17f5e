#pragma once

// The first stage of a texture: the image's rows flipped (row 0 is the
// image's bottom row, so that t = 1 is its top), colour components scaled
// into the NTSC-safe range and, where the image has alpha, colour multiplied
// by alpha. No GL.

#include <array>
#include <cstddef>

namespace texture_stage {

// Colour components go from [0, 255] to [16, 235], each end widened by
// 0.499 so that rounding down reaches both ends.
inline std::array<unsigned char, 256> ntscTable() {
    const float low = 16.0f - 0.499f;
    const float high = 235.0f + 0.499f;
    std::array<unsigned char, 256> table{};
    for (int i = 0; i < 256; ++i) {
        table[static_cast<std::size_t>(i)] =
            static_cast<unsigned char>((high - low) * static_cast<float>(i) / 255.0f + low);
    }
    return table;
}

// Rounded product of a component and its alpha, both in [0, 255].
inline unsigned char premultiplied(unsigned char component, unsigned char alpha) {
    return static_cast<unsigned char>((component * alpha + 128) >> 8);
}

// Rows of the image flipped (row 0 is the image's bottom row), with the
// colour components scaled into the NTSC-safe range and, where the image has
// alpha, colour multiplied by alpha.
template <int channels> struct SafeRows {
    const unsigned char* pixels;
    int width;
    int height;
    std::array<unsigned char, 256> ntsc = ntscTable();

    std::size_t rowBytes() const { return static_cast<std::size_t>(width) * channels; }

    void make(int row, unsigned char* to) const {
        constexpr bool hasAlpha = channels % 2 == 0;
        constexpr int colourComponents = hasAlpha ? channels - 1 : channels;
        const unsigned char* from =
            pixels + rowBytes() * static_cast<std::size_t>(height - 1 - row);
        for (int x = 0; x < width; ++x, from += channels, to += channels) {
            for (int c = 0; c < colourComponents; ++c) {
                to[c] = ntsc[from[c]];
            }
            if constexpr (hasAlpha) {
                const unsigned char alpha = from[channels - 1];
                to[channels - 1] = alpha;
                for (int c = 0; c < colourComponents; ++c) {
                    to[c] = premultiplied(to[c], alpha);
                }
            }
        }
    }
};

} // namespace texture_stage
