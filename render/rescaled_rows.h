#pragma once

// The second stage of a texture: the safe rows rescaled to power-of-two
// sides (which mipmaps need). No GL.

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "render/safe_rows.h"
#include "render/texel_buffer.h"

namespace texture_stage {

// Bilinear rescale to power-of-two sides, in single precision: a new texel at
// (x, y) samples the old image at (x * (w - 1) / (W - 1), y * (h - 1) / (H - 1)),
// weights its four neighbours with products of the fractions, adds 0.5 and
// truncates. The sum runs in a fixed order,
//   0.5 + (a * (1 - fx)) * (1 - fy) + (b * fx) * (1 - fy)
//       + (c * (1 - fx)) * fy + (d * fx) * fy,
// so the products of one old row with the column weights can be made once and
// shared by every new row that reads that old row.

// Where one new column or row samples the old image.
struct SamplePoint {
    int first = 0;  // old index of the left/top neighbour
    int second = 0; // old index of the right/bottom neighbour
    float weightFirst = 1.0f;
    float weightSecond = 0.0f;
};

// An old side of 1 is stretched by repeating its one texel (both neighbours
// the same, all weight on the first).
inline std::vector<SamplePoint> samplePoints(int oldSize, int newSize) {
    std::vector<SamplePoint> points(static_cast<std::size_t>(newSize));
    if (oldSize < 2 || newSize < 2) {
        return points;
    }
    const float step = (static_cast<float>(oldSize) - 1.0f) / (static_cast<float>(newSize) - 1.0f);
    for (int i = 0; i < newSize; ++i) {
        float sample = static_cast<float>(i) * step;
        int index = static_cast<int>(sample);
        index = std::min(index, oldSize - 2);
        sample -= static_cast<float>(index);
        SamplePoint& point = points[static_cast<std::size_t>(i)];
        point.first = index;
        point.second = index + 1;
        point.weightFirst = 1.0f - sample;
        point.weightSecond = sample;
    }
    return points;
}

// One old row's texels at every new column, times the column weights.
struct WeightedRow {
    int oldRow = -1;
    std::vector<float> first;  // left neighbour times its weight
    std::vector<float> second; // right neighbour times its weight
};

// The leading part of a new row, sixteen bytes at a time, in the same
// operations and order as the plain loop that finishes the row; returns how
// far it got. Values lie in [0.5, 256), so saturating packs truncate alike.
inline std::size_t blendRow(const float* a, const float* b, const float* c, const float* d,
                            float wTop, float wBottom, unsigned char* to, std::size_t count) {
    std::size_t k = 0;
#if defined(__SSE2__)
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 top = _mm_set1_ps(wTop);
    const __m128 bottom = _mm_set1_ps(wBottom);
    auto four = [&](std::size_t i) {
        __m128 value = _mm_add_ps(half, _mm_mul_ps(_mm_loadu_ps(a + i), top));
        value = _mm_add_ps(value, _mm_mul_ps(_mm_loadu_ps(b + i), top));
        value = _mm_add_ps(value, _mm_mul_ps(_mm_loadu_ps(c + i), bottom));
        value = _mm_add_ps(value, _mm_mul_ps(_mm_loadu_ps(d + i), bottom));
        return _mm_cvttps_epi32(value);
    };
    constexpr std::size_t kStep = 16;
    for (; k + kStep <= count; k += kStep) {
        const __m128i low = _mm_packs_epi32(four(k), four(k + 4));
        const __m128i high = _mm_packs_epi32(four(k + 8), four(k + 12));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + k), _mm_packus_epi16(low, high));
    }
#else
    (void)a, (void)b, (void)c, (void)d, (void)wTop, (void)wBottom, (void)to, (void)count;
#endif
    return k;
}

// Rows of the safe image rescaled to newWidth x newHeight. One per thread:
// it keeps the two weighted old rows the last new row read.
template <int channels> class RescaledRows {
  public:
    RescaledRows(const SafeRows<channels>& old, int newWidth, int newHeight)
        : old_(old), columns_(samplePoints(old.width, newWidth)),
          rows_(samplePoints(old.height, newHeight)),
          rowBytes_(static_cast<std::size_t>(newWidth) * channels), oldRow_(old.rowBytes()) {
        for (WeightedRow* r : {&top_, &bottom_}) {
            r->first.resize(rowBytes_);
            r->second.resize(rowBytes_);
        }
    }

    void make(int y, unsigned char* to) {
        const SamplePoint& row = rows_[static_cast<std::size_t>(y)];
        fetch(row.first, top_, bottom_, true);
        fetch(row.second, bottom_, top_, false);
        const float wTop = row.weightFirst;
        const float wBottom = row.weightSecond;
        const float* a = top_.first.data();
        const float* b = top_.second.data();
        const float* c = bottom_.first.data();
        const float* d = bottom_.second.data();
        std::size_t k = blendRow(a, b, c, d, wTop, wBottom, to, rowBytes_);
        for (; k < rowBytes_; ++k) {
            float value = 0.5f;
            value += a[k] * wTop;
            value += b[k] * wTop;
            value += c[k] * wBottom;
            value += d[k] * wBottom;
            to[k] = static_cast<unsigned char>(static_cast<int>(value));
        }
    }

  private:
    // Makes `slot` hold the weighted old row, taking it from `other` when
    // that has it: by a swap when `other` is refetched next (`otherIsStale`),
    // else by a copy (an old side of 1, both neighbours the same row).
    void fetch(int oldRow, WeightedRow& slot, WeightedRow& other, bool otherIsStale) {
        if (slot.oldRow == oldRow) {
            return;
        }
        if (other.oldRow == oldRow) {
            if (otherIsStale) {
                std::swap(slot, other);
            } else {
                slot = other;
            }
            return;
        }
        old_.make(oldRow, oldRow_.data());
        std::size_t k = 0;
        for (const SamplePoint& column : columns_) {
            const unsigned char* a =
                oldRow_.data() + static_cast<std::size_t>(column.first) * channels;
            const unsigned char* b =
                oldRow_.data() + static_cast<std::size_t>(column.second) * channels;
            for (int c = 0; c < channels; ++c, ++k) {
                slot.first[k] = static_cast<float>(a[c]) * column.weightFirst;
                slot.second[k] = static_cast<float>(b[c]) * column.weightSecond;
            }
        }
        slot.oldRow = oldRow;
    }

    const SafeRows<channels>& old_;
    std::vector<SamplePoint> columns_;
    std::vector<SamplePoint> rows_;
    std::size_t rowBytes_;
    TexelBytes oldRow_;
    WeightedRow top_, bottom_;
};

} // namespace texture_stage
