#include "render/texture_pipeline.h"

#include <SOIL/SOIL.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Large scratch buffers are written in full before they are read, so they
// are not zeroed first.
template <class T> struct UninitialisedAllocator : std::allocator<T> {
    template <class U> struct rebind { using other = UninitialisedAllocator<U>; };
    template <class U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <class U, class... Args> void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
template <class T> using Buffer = std::vector<T, UninitialisedAllocator<T>>;
using Bytes = Buffer<unsigned char>;

// ---------------------------------------------------------------------------
// Splitting work over the two cores. Every unit of work writes only its own
// outputs, so the result does not depend on how the units are shared out.

// Below this many bytes of output a second thread costs more than it saves.
constexpr std::int64_t kParallelMinimumBytes = 64 * 1024;

// Calls work(begin, end) over [0, count): the second half on a new thread,
// the first on the caller's, when the job is big enough to gain from it.
template <class Work> void forEachInTwoHalves(int count, std::int64_t outputBytes, Work&& work) {
    if (count < 2 || outputBytes < kParallelMinimumBytes) {
        work(0, count);
        return;
    }
    const int middle = count / 2;
    std::thread second([&work, middle, count] { work(middle, count); });
    work(0, middle);
    second.join();
}

// ---------------------------------------------------------------------------
// Conversions as the x86-64 instruction that C's float-to-int cast compiles
// to: a NaN or a value outside int's range gives INT_MIN.
int truncateToInt(float value) {
    constexpr float kTwoTo31 = 2147483648.0f;
    if (value >= -kTwoTo31 && value < kTwoTo31) {
        return static_cast<int>(value);
    }
    return INT_MIN;
}

// ---------------------------------------------------------------------------
// Copy, flip, NTSC-safe scaling, premultiplied alpha.

// Colour components go from [0, 255] to [16, 235], each end widened by
// 0.499 so that rounding down reaches both ends.
std::array<unsigned char, 256> ntscTable() {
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
unsigned char premultiplied(unsigned char component, unsigned char alpha) {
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

// ---------------------------------------------------------------------------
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
std::vector<SamplePoint> samplePoints(int oldSize, int newSize) {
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
std::size_t blendRow(const float* a, const float* b, const float* c, const float* d, float wTop,
                     float wBottom, unsigned char* to, std::size_t count) {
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
    Bytes oldRow_;
    WeightedRow top_, bottom_;
};

// ---------------------------------------------------------------------------
// Box averages. A texel of a reduced image is the sum of a block of the
// image, plus half the block's area, divided by the area. The sum is kept in
// 32-bit int arithmetic, which wraps for blocks of more than about 8.4
// million bytes of high value (the 1 x 1 level of a bright 4096 x 4096
// image); the wrapped sum and C's division truncating toward zero give those
// texels, and are kept.
unsigned char blockAverage(std::uint32_t sum, std::uint32_t area) {
    const auto rounded = static_cast<std::int32_t>(sum + (area >> 1));
    return static_cast<unsigned char>(rounded / static_cast<std::int32_t>(area));
}

// The image reduced by whole blocks of blockX x blockY texels, each block
// summed straight from the image. Used only to fit an image into the largest
// texture the driver takes.
Bytes reducedByBlocks(const Bytes& image, int width, int height, int channels, int blockX,
                      int blockY) {
    const int newWidth = std::max(1, width / blockX);
    const int newHeight = std::max(1, height / blockY);
    Bytes out(static_cast<std::size_t>(newWidth) * newHeight * channels);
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
Buffer<Sum> childSums(const Children& children, int childWidth, int childHeight) {
    const int width = std::max(1, childWidth / 2);
    const int height = std::max(1, childHeight / 2);
    Buffer<Sum> sums(static_cast<std::size_t>(width) * height * channels);
    const std::size_t childRow = static_cast<std::size_t>(childWidth) * channels;
    forEachInTwoHalves(height, static_cast<std::int64_t>(sums.size() * sizeof(Sum)),
                       [&](int rowBegin, int rowEnd) {
                           for (int j = rowBegin; j < rowEnd; ++j) {
                               const auto* upper =
                                   children.data() + childRow * static_cast<std::size_t>(
                                                                    childHeight >= 2 ? 2 * j : j);
                               sumChildRow<channels>(
                                   upper, childHeight >= 2 ? upper + childRow : nullptr, childWidth,
                                   sums.data() + static_cast<std::size_t>(j) * width * channels);
                           }
                       });
    return sums;
}

// The areas of mipmap blocks are powers of two: a sum that did not wrap is
// divided by a shift, which truncates as the division does.
template <class Sums> Bytes averagesOf(const Sums& sums, std::uint32_t area) {
    Bytes out(sums.size());
    int shift = 0;
    while ((1u << shift) < area) {
        ++shift;
    }
    const std::uint32_t half = area >> 1;
    for (std::size_t k = 0; k < sums.size(); ++k) {
        const auto rounded = static_cast<std::uint32_t>(sums[k]) + half;
        out[k] = rounded < 0x80000000u ? static_cast<unsigned char>(rounded >> shift)
                                       : blockAverage(static_cast<std::uint32_t>(sums[k]), area);
    }
    return out;
}

// ---------------------------------------------------------------------------
// DXT compression of 4 x 4 blocks. The two end colours lie on the block's
// principal colour axis (three steps of the power method on the covariance
// matrix, from the start vector (1, e, pi)), through the block's mean, at the
// extreme projections of its texels; each texel takes the nearest of the four
// colours along the segment between the 5:6:5-rounded ends. Alpha (DXT5) is
// spread in eight even steps between its extremes. All in single precision,
// in this order.

constexpr GLenum kDxt1 = 0x83F0; // GL_COMPRESSED_RGB_S3TC_DXT1_EXT
constexpr GLenum kDxt5 = 0x83F3; // GL_COMPRESSED_RGBA_S3TC_DXT5_EXT
constexpr std::size_t kDxt1BlockBytes = 8;
constexpr std::size_t kDxt5BlockBytes = 16;

// c from `from` bits to `to` bits, rounded.
int convertBitRange(int c, int from, int to) {
    const int b = (1 << (from - 1)) + c * ((1 << to) - 1);
    return (b + (b >> from)) >> from;
}

int rgbTo565(int r, int g, int b) {
    return (convertBitRange(r, 8, 5) << 11) | (convertBitRange(g, 8, 6) << 5) |
           convertBitRange(b, 8, 5);
}

void rgbFrom565(int packed, int rgb[3]) {
    rgb[0] = convertBitRange((packed >> 11) & 31, 5, 8);
    rgb[1] = convertBitRange((packed >> 5) & 63, 6, 8);
    rgb[2] = convertBitRange(packed & 31, 5, 8);
}

// Mean colour and principal axis of a block of 16 texels `stride` bytes apart.
template <int stride> void colourLine(const unsigned char* block, float mean[3], float axis[3]) {
    const float inverse16 = 1.0f / 16.0f;
    // Sums of 16 bytes and of 16 products of bytes stay below 2^24, so
    // adding them up as whole numbers and converting once gives the same
    // floats as adding them up in floats.
    int wholeR = 0, wholeG = 0, wholeB = 0;
    int wholeRR = 0, wholeGG = 0, wholeBB = 0;
    int wholeRG = 0, wholeRB = 0, wholeGB = 0;
    for (int i = 0; i < 16 * stride; i += stride) {
        const int r = block[i];
        const int g = block[i + 1];
        const int b = block[i + 2];
        wholeR += r;
        wholeG += g;
        wholeB += b;
        wholeRR += r * r;
        wholeGG += g * g;
        wholeBB += b * b;
        wholeRG += r * g;
        wholeRB += r * b;
        wholeGB += g * b;
    }
    float sumR = static_cast<float>(wholeR);
    float sumG = static_cast<float>(wholeG);
    float sumB = static_cast<float>(wholeB);
    float sumRR = static_cast<float>(wholeRR);
    float sumGG = static_cast<float>(wholeGG);
    float sumBB = static_cast<float>(wholeBB);
    float sumRG = static_cast<float>(wholeRG);
    float sumRB = static_cast<float>(wholeRB);
    float sumGB = static_cast<float>(wholeGB);
    sumR *= inverse16;
    sumG *= inverse16;
    sumB *= inverse16;
    sumRR -= 16.0f * sumR * sumR;
    sumGG -= 16.0f * sumG * sumG;
    sumBB -= 16.0f * sumB * sumB;
    sumRG -= 16.0f * sumR * sumG;
    sumRB -= 16.0f * sumR * sumB;
    sumGB -= 16.0f * sumG * sumB;
    mean[0] = sumR;
    mean[1] = sumG;
    mean[2] = sumB;
    float x = 1.0f;
    float y = 2.718281828f;
    float z = 3.141592654f;
    constexpr int kPowerSteps = 3;
    for (int step = 0; step < kPowerSteps; ++step) {
        axis[0] = x * sumRR + y * sumRG + z * sumRB;
        axis[1] = x * sumRG + y * sumGG + z * sumGB;
        axis[2] = x * sumRB + y * sumGB + z * sumBB;
        x = axis[0];
        y = axis[1];
        z = axis[2];
    }
}

// The two end colours in 5:6:5, the larger first.
// `colours` holds the block's R, G, B as floats, three a texel.
template <int stride>
std::pair<int, int> endColours(const unsigned char* block, const float* colours) {
    float mean[3], axis[3];
    colourLine<stride>(block, mean, axis);
    const float inverseLength2 =
        1.0f / (0.00001f + axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    auto project = [&axis](const float* t) {
        return axis[0] * t[0] + axis[1] * t[1] + axis[2] * t[2];
    };
    float dotMax = project(colours);
    float dotMin = dotMax;
    for (int i = 1; i < 16; ++i) {
        // As "if below the least, else if above the greatest": a value below
        // the least is never above the greatest, and NaN moves neither.
        const float dot = project(colours + 3 * i);
        dotMin = dot < dotMin ? dot : dotMin;
        dotMax = dot > dotMax ? dot : dotMax;
    }
    const float offset = axis[0] * mean[0] + axis[1] * mean[1] + axis[2] * mean[2];
    dotMin -= offset;
    dotMax -= offset;
    dotMin *= inverseLength2;
    dotMax *= inverseLength2;
    int high[3], low[3];
    for (int i = 0; i < 3; ++i) {
        high[i] = std::clamp(truncateToInt(0.5f + mean[i] + dotMax * axis[i]), 0, 255);
        low[i] = std::clamp(truncateToInt(0.5f + mean[i] + dotMin * axis[i]), 0, 255);
    }
    const int a = rgbTo565(high[0], high[1], high[2]);
    const int b = rgbTo565(low[0], low[1], low[2]);
    return a > b ? std::pair{a, b} : std::pair{b, a};
}

// Writes a block's two end colours (5:6:5, the larger first) and clears its
// indices. `line` becomes the segment from the first end to the second over
// its squared length, and `offset` the first end's projection on it, so that
// line . texel - offset is a texel's place along the segment (0 to 1).
void startColourBlock(int first, int second, unsigned char out[8], float line[3], float& offset) {
    out[0] = static_cast<unsigned char>(first & 255);
    out[1] = static_cast<unsigned char>((first >> 8) & 255);
    out[2] = static_cast<unsigned char>(second & 255);
    out[3] = static_cast<unsigned char>((second >> 8) & 255);
    out[4] = out[5] = out[6] = out[7] = 0;
    int c0[3], c1[3];
    rgbFrom565(first, c0);
    rgbFrom565(second, c1);
    float length2 = 0.0f;
    for (int i = 0; i < 3; ++i) {
        line[i] = static_cast<float>(c1[i] - c0[i]);
        length2 += line[i] * line[i];
    }
    if (length2 > 0.0f) {
        length2 = 1.0f / length2;
    }
    for (int i = 0; i < 3; ++i) {
        line[i] *= length2;
    }
    offset = line[0] * static_cast<float>(c0[0]) + line[1] * static_cast<float>(c0[1]) +
             line[2] * static_cast<float>(c0[2]);
}

template <int stride> void compressColourBlock(const unsigned char* block, unsigned char out[8]) {
    // Index of the colour at 0, 1/3, 2/3 and 1 along the segment.
    constexpr int kOrder[4] = {0, 2, 3, 1};
    float colours[16 * 3];
    for (int i = 0; i < 16; ++i) {
        for (int c = 0; c < 3; ++c) {
            colours[3 * i + c] = static_cast<float>(block[i * stride + c]);
        }
    }
    const auto [first, second] = endColours<stride>(block, colours);
    float line[3];
    float offset = 0.0f;
    startColourBlock(first, second, out, line, offset);
    int bit = 32;
    for (int i = 0; i < 16; ++i) {
        const float* t = colours + 3 * i;
        const float dot = line[0] * t[0] + line[1] * t[1] + line[2] * t[2] - offset;
        const int step = std::clamp(truncateToInt(dot * 3.0f + 0.5f), 0, 3);
        out[bit >> 3] = static_cast<unsigned char>(out[bit >> 3] | (kOrder[step] << (bit & 7)));
        bit += 2;
    }
}

void compressAlphaBlock(const unsigned char* block, unsigned char out[8]) {
    // Index of the value at 0/7 ... 7/7 of the way from the low end to the high.
    constexpr int kOrder[8] = {1, 7, 6, 5, 4, 3, 2, 0};
    int high = block[3];
    int low = block[3];
    for (int i = 4 + 3; i < 16 * 4; i += 4) {
        if (block[i] > high) {
            high = block[i];
        } else if (block[i] < low) {
            low = block[i];
        }
    }
    out[0] = static_cast<unsigned char>(high);
    out[1] = static_cast<unsigned char>(low);
    std::fill(out + 2, out + 8, static_cast<unsigned char>(0));
    // Just under 8 steps over the range; an empty range (inf times 0) gives
    // NaN, which truncates to INT_MIN and so to step 0.
    const float scale = 7.9999f / static_cast<float>(high - low);
    int bit = 16;
    for (int i = 3; i < 16 * 4; i += 4) {
        const int step = truncateToInt(static_cast<float>(block[i] - low) * scale);
        const int code = kOrder[step & 7];
        out[bit >> 3] = static_cast<unsigned char>(out[bit >> 3] | (code << (bit & 7)));
        if ((bit & 7) > 5) {
            out[1 + (bit >> 3)] =
                static_cast<unsigned char>(out[1 + (bit >> 3)] | (code >> (8 - (bit & 7))));
        }
        bit += 3;
    }
}

// A 4 x 4 block of RGB (3 bytes a texel) or RGBA (4) taken from the image at
// (x, y); texels past the image's edge repeat the block's first texel. Grey
// images give R = G = B; images without alpha give alpha 255.
template <int channels, int blockStride>
void gatherBlock(const unsigned char* image, int width, int height, int x, int y,
                 unsigned char* block) {
    constexpr int colourStep = channels < 3 ? 0 : 1;
    constexpr bool hasAlpha = channels % 2 == 0;
    const int spanX = std::min(4, width - x);
    const int spanY = std::min(4, height - y);
    int k = 0;
    for (int v = 0; v < 4; ++v) {
        for (int u = 0; u < 4; ++u, k += blockStride) {
            if (v >= spanY || u >= spanX) {
                std::memcpy(block + k, block, static_cast<std::size_t>(blockStride));
                continue;
            }
            const unsigned char* t = image + (static_cast<std::size_t>(y + v) * width +
                                              static_cast<std::size_t>(x + u)) *
                                                 channels;
            block[k] = t[0];
            block[k + 1] = t[colourStep];
            block[k + 2] = t[2 * colourStep];
            if constexpr (blockStride == 4) {
                block[k + 3] = hasAlpha ? t[channels - 1] : 255;
            }
        }
    }
}

#if defined(__SSE2__)
// compressColourBlock for four blocks at once, one block a lane: the same
// single-precision operations in the same order in every lane (packed
// min/max pick as "dot < least ? dot : least" does; packed truncation gives
// INT_MIN for NaN as truncateToInt does).
template <int stride>
void compressColourBlocks4(const unsigned char* const blocks[4], unsigned char* const outs[4]) {
    alignas(16) float sums[9][4];
    for (int lane = 0; lane < 4; ++lane) {
        int whole[9] = {};
        const unsigned char* block = blocks[lane];
        for (int i = 0; i < 16 * stride; i += stride) {
            const int r = block[i];
            const int g = block[i + 1];
            const int b = block[i + 2];
            whole[0] += r;
            whole[1] += g;
            whole[2] += b;
            whole[3] += r * r;
            whole[4] += g * g;
            whole[5] += b * b;
            whole[6] += r * g;
            whole[7] += r * b;
            whole[8] += g * b;
        }
        for (int k = 0; k < 9; ++k) {
            sums[k][lane] = static_cast<float>(whole[k]);
        }
    }
    const __m128 inverse16 = _mm_set1_ps(1.0f / 16.0f);
    const __m128 sixteen = _mm_set1_ps(16.0f);
    const __m128 sumR = _mm_mul_ps(_mm_load_ps(sums[0]), inverse16);
    const __m128 sumG = _mm_mul_ps(_mm_load_ps(sums[1]), inverse16);
    const __m128 sumB = _mm_mul_ps(_mm_load_ps(sums[2]), inverse16);
    auto centred = [&](int k, __m128 u, __m128 v) {
        return _mm_sub_ps(_mm_load_ps(sums[k]), _mm_mul_ps(_mm_mul_ps(sixteen, u), v));
    };
    const __m128 sumRR = centred(3, sumR, sumR);
    const __m128 sumGG = centred(4, sumG, sumG);
    const __m128 sumBB = centred(5, sumB, sumB);
    const __m128 sumRG = centred(6, sumR, sumG);
    const __m128 sumRB = centred(7, sumR, sumB);
    const __m128 sumGB = centred(8, sumG, sumB);
    auto dot3 = [](__m128 a, __m128 x, __m128 b, __m128 y, __m128 c, __m128 z) {
        return _mm_add_ps(_mm_add_ps(_mm_mul_ps(a, x), _mm_mul_ps(b, y)), _mm_mul_ps(c, z));
    };
    __m128 x = _mm_set1_ps(1.0f);
    __m128 y = _mm_set1_ps(2.718281828f);
    __m128 z = _mm_set1_ps(3.141592654f);
    constexpr int kPowerSteps = 3;
    for (int step = 0; step < kPowerSteps; ++step) {
        const __m128 a0 = dot3(x, sumRR, y, sumRG, z, sumRB);
        const __m128 a1 = dot3(x, sumRG, y, sumGG, z, sumGB);
        const __m128 a2 = dot3(x, sumRB, y, sumGB, z, sumBB);
        x = a0;
        y = a1;
        z = a2;
    }
    const __m128 inverseLength2 =
        _mm_div_ps(_mm_set1_ps(1.0f),
                   _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_set1_ps(0.00001f), _mm_mul_ps(x, x)),
                                         _mm_mul_ps(y, y)),
                              _mm_mul_ps(z, z)));
    alignas(16) float colours[16][3][4];
    for (int lane = 0; lane < 4; ++lane) {
        for (int i = 0; i < 16; ++i) {
            for (int c = 0; c < 3; ++c) {
                colours[i][c][lane] = static_cast<float>(blocks[lane][i * stride + c]);
            }
        }
    }
    auto texel = [&colours](int i, int c) { return _mm_load_ps(colours[i][c]); };
    __m128 dotMax = dot3(x, texel(0, 0), y, texel(0, 1), z, texel(0, 2));
    __m128 dotMin = dotMax;
    for (int i = 1; i < 16; ++i) {
        const __m128 dot = dot3(x, texel(i, 0), y, texel(i, 1), z, texel(i, 2));
        dotMin = _mm_min_ps(dot, dotMin);
        dotMax = _mm_max_ps(dot, dotMax);
    }
    const __m128 offset = dot3(x, sumR, y, sumG, z, sumB);
    dotMin = _mm_mul_ps(_mm_sub_ps(dotMin, offset), inverseLength2);
    dotMax = _mm_mul_ps(_mm_sub_ps(dotMax, offset), inverseLength2);
    const __m128 half = _mm_set1_ps(0.5f);
    alignas(16) int high[3][4], low[3][4];
    const __m128 means[3] = {sumR, sumG, sumB};
    const __m128 axes[3] = {x, y, z};
    for (int c = 0; c < 3; ++c) {
        const __m128 base = _mm_add_ps(half, means[c]);
        _mm_store_si128(reinterpret_cast<__m128i*>(high[c]),
                        _mm_cvttps_epi32(_mm_add_ps(base, _mm_mul_ps(dotMax, axes[c]))));
        _mm_store_si128(reinterpret_cast<__m128i*>(low[c]),
                        _mm_cvttps_epi32(_mm_add_ps(base, _mm_mul_ps(dotMin, axes[c]))));
    }
    constexpr int kOrder[4] = {0, 2, 3, 1};
    alignas(16) float line[3][4], lineOffset[4];
    for (int lane = 0; lane < 4; ++lane) {
        const int a = rgbTo565(std::clamp(high[0][lane], 0, 255), std::clamp(high[1][lane], 0, 255),
                               std::clamp(high[2][lane], 0, 255));
        const int b = rgbTo565(std::clamp(low[0][lane], 0, 255), std::clamp(low[1][lane], 0, 255),
                               std::clamp(low[2][lane], 0, 255));
        const int first = a > b ? a : b;
        const int second = a > b ? b : a;
        float l[3];
        startColourBlock(first, second, outs[lane], l, lineOffset[lane]);
        for (int i = 0; i < 3; ++i) {
            line[i][lane] = l[i];
        }
    }
    const __m128 l0 = _mm_load_ps(line[0]);
    const __m128 l1 = _mm_load_ps(line[1]);
    const __m128 l2 = _mm_load_ps(line[2]);
    const __m128 lOffset = _mm_load_ps(lineOffset);
    const __m128 three = _mm_set1_ps(3.0f);
    int bit = 32;
    for (int i = 0; i < 16; ++i, bit += 2) {
        const __m128 dot =
            _mm_sub_ps(dot3(l0, texel(i, 0), l1, texel(i, 1), l2, texel(i, 2)), lOffset);
        alignas(16) int steps[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(steps),
                        _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(dot, three), half)));
        for (int lane = 0; lane < 4; ++lane) {
            unsigned char* out = outs[lane];
            const int step = std::clamp(steps[lane], 0, 3);
            out[bit >> 3] = static_cast<unsigned char>(out[bit >> 3] | (kOrder[step] << (bit & 7)));
        }
    }
}
#endif

// One row of blocks (block row `by`) of an image, compressed: DXT1 without
// alpha, DXT5 with; four colour blocks at a time where the CPU has SSE2.
template <int channels>
void compressBlockRow(const unsigned char* image, int width, int height, int by,
                      unsigned char* to) {
    constexpr bool withAlpha = channels % 2 == 0;
    constexpr int blockStride = withAlpha ? 4 : 3;
    constexpr std::size_t blockBytes = withAlpha ? kDxt5BlockBytes : kDxt1BlockBytes;
    constexpr std::size_t colourAt = withAlpha ? 8 : 0;
    const int blocksX = (width + 3) / 4;
    int bx = 0;
#if defined(__SSE2__)
    unsigned char group[4][16 * 4];
    for (; bx + 4 <= blocksX; bx += 4) {
        const unsigned char* blocks[4];
        unsigned char* outs[4];
        for (int lane = 0; lane < 4; ++lane) {
            gatherBlock<channels, blockStride>(image, width, height, (bx + lane) * 4, by * 4,
                                               group[lane]);
            unsigned char* out = to + static_cast<std::size_t>(bx + lane) * blockBytes;
            if constexpr (withAlpha) {
                compressAlphaBlock(group[lane], out);
            }
            blocks[lane] = group[lane];
            outs[lane] = out + colourAt;
        }
        compressColourBlocks4<blockStride>(blocks, outs);
    }
#endif
    unsigned char block[16 * 4];
    for (; bx < blocksX; ++bx) {
        unsigned char* out = to + static_cast<std::size_t>(bx) * blockBytes;
        gatherBlock<channels, blockStride>(image, width, height, bx * 4, by * 4, block);
        if constexpr (withAlpha) {
            compressAlphaBlock(block, out);
        }
        compressColourBlock<blockStride>(block, out + colourAt);
    }
}

// DXT1 for images without alpha, DXT5 for images with.
template <int channels, class Image>
std::vector<unsigned char> compressed(const Image& image, int width, int height) {
    constexpr bool withAlpha = channels % 2 == 0;
    constexpr std::size_t blockBytes = withAlpha ? kDxt5BlockBytes : kDxt1BlockBytes;
    const int blocksX = (width + 3) / 4;
    const int blocksY = (height + 3) / 4;
    std::vector<unsigned char> out(static_cast<std::size_t>(blocksX) * blocksY * blockBytes);
    auto blockRows = [&](int rowBegin, int rowEnd) {
        for (int by = rowBegin; by < rowEnd; ++by) {
            compressBlockRow<channels>(image.data(), width, height, by,
                                       out.data() +
                                           static_cast<std::size_t>(by) * blocksX * blockBytes);
        }
    };
    forEachInTwoHalves(blocksY, static_cast<std::int64_t>(out.size()), blockRows);
    return out;
}

// ---------------------------------------------------------------------------

int nextPowerOfTwo(int size) {
    int power = 1;
    while (power < size) {
        power *= 2;
    }
    return power;
}

GLenum uncompressedFormat(int channels) {
    switch (channels) {
    case 1:
        return GL_LUMINANCE;
    case 2:
        return GL_LUMINANCE_ALPHA;
    case 3:
        return GL_RGB;
    default:
        return GL_RGBA;
    }
}

template <int channels>
TextureLevel levelOf(const Bytes& texels, int width, int height, bool compress) {
    TextureLevel level;
    level.width = width;
    level.height = height;
    level.bytes = compress ? compressed<channels>(texels, width, height)
                           : std::vector<unsigned char>(texels.begin(), texels.end());
    return level;
}

} // namespace

TextureCaps queryTextureCaps() {
    TextureCaps caps;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &caps.maxTextureSize);
    const auto* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // A plain substring search of the whole list.
    caps.s3tc = extensions != nullptr &&
                std::strstr(extensions, "GL_EXT_texture_compression_s3tc") != nullptr;
    return caps;
}

namespace {

// Level 0 and the sums of level 1, four rows of level 0 at a time: the rows
// are made (flipped, made safe, rescaled), compressed and summed, and never
// kept whole. `makerFor()` gives each thread its own row maker, called as
// make(row, destination).
template <int channels, class MakerFor>
void firstLevel(MakerFor makerFor, int width, int height, bool compress, TextureLevel& level,
                Buffer<std::uint16_t>& firstSums) {
    constexpr bool withAlpha = channels % 2 == 0;
    constexpr std::size_t blockBytes = withAlpha ? kDxt5BlockBytes : kDxt1BlockBytes;
    constexpr int kBandRows = 4;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * channels;
    const int blocksX = (width + 3) / 4;
    const int bands = (height + kBandRows - 1) / kBandRows;
    level.width = width;
    level.height = height;
    level.bytes.resize(compress ? static_cast<std::size_t>(blocksX) * bands * blockBytes
                                : rowBytes * static_cast<std::size_t>(height));
    const int sumWidth = std::max(1, width / 2);
    const std::size_t sumRow = static_cast<std::size_t>(sumWidth) * channels;
    const bool hasSums = width >= 2 || height >= 2;
    if (hasSums) {
        firstSums.resize(sumRow * static_cast<std::size_t>(std::max(1, height / 2)));
    }
    forEachInTwoHalves(
        bands, static_cast<std::int64_t>(rowBytes) * height, [&](int begin, int end) {
            auto maker = makerFor();
            Bytes band(rowBytes * kBandRows);
            for (int b = begin; b < end; ++b) {
                const int top = b * kBandRows;
                const int rows = std::min(kBandRows, height - top);
                for (int r = 0; r < rows; ++r) {
                    maker.make(top + r, band.data() + rowBytes * static_cast<std::size_t>(r));
                }
                if (compress) {
                    compressBlockRow<channels>(band.data(), width, rows, 0,
                                               level.bytes.data() + static_cast<std::size_t>(b) *
                                                                        blocksX * blockBytes);
                } else {
                    std::memcpy(level.bytes.data() + rowBytes * static_cast<std::size_t>(top),
                                band.data(), rowBytes * static_cast<std::size_t>(rows));
                }
                if (!hasSums) {
                    continue;
                }
                if (height < 2) {
                    sumChildRow<channels>(band.data(), static_cast<const unsigned char*>(nullptr),
                                          width, firstSums.data());
                    continue;
                }
                for (int r = 0; r + 1 < rows; r += 2) {
                    const unsigned char* upper =
                        band.data() + rowBytes * static_cast<std::size_t>(r);
                    sumChildRow<channels>(upper, upper + rowBytes, width,
                                          firstSums.data() +
                                              sumRow * static_cast<std::size_t>((top + r) / 2));
                }
            }
        });
}

template <int channels>
PreparedTexture prepareWith(const unsigned char* pixels, int width, int height,
                            const TextureCaps& caps) {
    PreparedTexture texture;
    texture.channels = channels;
    texture.compressed = caps.s3tc;
    const SafeRows<channels> safe{pixels, width, height};
    // Mipmaps need power-of-two sides.
    const int potWidth = nextPowerOfTwo(width);
    const int potHeight = nextPowerOfTwo(height);
    const bool rescale = potWidth != width || potHeight != height;
    const int maxSize = caps.maxTextureSize;
    TextureLevel first;
    Buffer<std::uint16_t> firstSums;
    if (potWidth <= maxSize && potHeight <= maxSize) {
        width = potWidth;
        height = potHeight;
        if (rescale) {
            firstLevel<channels>([&] { return RescaledRows<channels>(safe, width, height); }, width,
                                 height, caps.s3tc, first, firstSums);
        } else {
            firstLevel<channels>([&] { return safe; }, width, height, caps.s3tc, first, firstSums);
        }
    } else {
        // Too large for the driver: made whole, then shrunk by whole blocks.
        Bytes image(static_cast<std::size_t>(potWidth) * potHeight * channels);
        RescaledRows<channels> rows(safe, potWidth, potHeight);
        for (int y = 0; y < potHeight; ++y) {
            if (rescale) {
                rows.make(y, image.data() + static_cast<std::size_t>(y) * potWidth * channels);
            } else {
                safe.make(y, image.data() + static_cast<std::size_t>(y) * potWidth * channels);
            }
        }
        const int blockX = potWidth > maxSize ? potWidth / maxSize : 1;
        const int blockY = potHeight > maxSize ? potHeight / maxSize : 1;
        image = reducedByBlocks(image, potWidth, potHeight, channels, blockX, blockY);
        width = potWidth / blockX;
        height = potHeight / blockY;
        const std::size_t rowBytes = static_cast<std::size_t>(width) * channels;
        struct CopiedRows {
            const Bytes* image;
            std::size_t rowBytes;
            void make(int y, unsigned char* to) const {
                std::memcpy(to, image->data() + rowBytes * static_cast<std::size_t>(y), rowBytes);
            }
        };
        firstLevel<channels>(
            [&] {
                return CopiedRows{&image, rowBytes};
            },
            width, height, caps.s3tc, first, firstSums);
    }
    texture.levels.push_back(std::move(first));

    // Deeper sums wrap in 32 bits, as noted at blockAverage.
    Buffer<std::uint32_t> sums;
    int sumWidth = width;
    int sumHeight = height;
    for (int level = 1; (1 << level) <= width || (1 << level) <= height; ++level) {
        if (level == 2) {
            sums = childSums<std::uint32_t, channels>(firstSums, sumWidth, sumHeight);
            firstSums = {};
        } else if (level > 2) {
            sums = childSums<std::uint32_t, channels>(sums, sumWidth, sumHeight);
        }
        sumWidth = std::max(1, sumWidth / 2);
        sumHeight = std::max(1, sumHeight / 2);
        const auto area = static_cast<std::uint32_t>(std::min(1 << level, width)) *
                          static_cast<std::uint32_t>(std::min(1 << level, height));
        const Bytes texels = level == 1 ? averagesOf(firstSums, area) : averagesOf(sums, area);
        texture.levels.push_back(levelOf<channels>(texels, sumWidth, sumHeight, caps.s3tc));
    }
    return texture;
}

} // namespace

PreparedTexture prepareTexture(const unsigned char* pixels, int width, int height, int channels,
                               const TextureCaps& caps) {
    switch (channels) {
    case 1:
        return prepareWith<1>(pixels, width, height, caps);
    case 2:
        return prepareWith<2>(pixels, width, height, caps);
    case 3:
        return prepareWith<3>(pixels, width, height, caps);
    default:
        return prepareWith<4>(pixels, width, height, caps);
    }
}

namespace {

// Without a current context GL answers nothing and makes no texture.
constexpr const char* kNoContext =
    "Failed to generate an OpenGL texture name; missing OpenGL context?";

// The levels are tightly packed rows from their first byte: a row of an
// uncompressed level is width x channels bytes, which is often not a multiple
// of 4 (a 2 x 2 grey level has rows of 2), so the upload reads them with an
// alignment of 1; GL's default of 4 would read each row from a padded start
// and run past the end of the level. Every window draws with one context, and
// another may have left the unpack state otherwise, so the upload sets all of
// it and puts back what it found. (Compressed uploads ignore it.)
class TightUnpackState {
  public:
    TightUnpackState() {
        glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
        glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
        glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    }
    ~TightUnpackState() { glPopClientAttrib(); }
    TightUnpackState(const TightUnpackState&) = delete;
    TightUnpackState& operator=(const TightUnpackState&) = delete;
};

// Errors left by earlier calls are not the upload's.
void clearGlErrors() {
    while (glGetError() != GL_NO_ERROR) {
    }
}

} // namespace

GLuint uploadTexture(const PreparedTexture& texture, std::string* failure) {
    clearGlErrors();
    const TightUnpackState unpack;
    GLuint id = 0;
    glGenTextures(1, &id);
    if (id == 0) {
        if (failure != nullptr) {
            *failure = kNoContext;
        }
        return 0;
    }
    const GLenum format = uncompressedFormat(texture.channels);
    const GLenum dxt = texture.channels % 2 == 1 ? kDxt1 : kDxt5;
    glBindTexture(GL_TEXTURE_2D, id);
    GLint level = 0;
    for (const TextureLevel& l : texture.levels) {
        if (texture.compressed) {
            glCompressedTexImage2D(GL_TEXTURE_2D, level, dxt, l.width, l.height, 0,
                                   static_cast<GLsizei>(l.bytes.size()), l.bytes.data());
        } else {
            glTexImage2D(GL_TEXTURE_2D, level, static_cast<GLint>(format), l.width, l.height, 0,
                         format, GL_UNSIGNED_BYTE, l.bytes.data());
        }
        ++level;
    }
    setTextureParameters();
    // What GL holds is judged, not what was handed to it: a texture whose
    // first level has no texels draws as no texture at all.
    GLint firstWidth = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &firstWidth);
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR || firstWidth <= 0) {
        glBindTexture(GL_TEXTURE_2D, 0);
        glDeleteTextures(1, &id);
        if (failure != nullptr) {
            char text[64];
            std::snprintf(text, sizeof text, "OpenGL refused the texture (error 0x%04X)",
                          static_cast<unsigned int>(error));
            *failure = error != GL_NO_ERROR ? text : "The image has no texels";
        }
        return 0;
    }
    return id;
}

void setTextureParameters() {
    // The enumerations travel through the float forms of the calls.
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    static_cast<GLfloat>(GL_LINEAR_MIPMAP_LINEAR));
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLfloat>(GL_LINEAR));
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLfloat>(GL_CLAMP));
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLfloat>(GL_CLAMP));
}

void runInPlace(const std::function<void()>& work) {
    work();
}

namespace {

TextureLoad uploaded(const PreparedTexture& texture) {
    TextureLoad load;
    load.id = uploadTexture(texture, &load.failure);
    return load;
}

} // namespace

namespace {

// SOIL keeps the reason of its last failure in a global that a failure
// without a reason of its own leaves as it was (some JPEGs it cannot read
// fail so). Opening the empty path fails with a known text, which stands for
// "no reason" after a load of a file that could be opened.
constexpr const char* kSoilOpenFailure = "Unable to open file";
constexpr const char* kSoilGaveNoReason = "SOIL could not decode the image";

bool canOpen(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    std::fclose(file);
    return true;
}

std::string soilFailure() {
    const char* reason = SOIL_last_result();
    return reason != nullptr && std::strcmp(reason, kSoilOpenFailure) != 0 ? reason
                                                                           : kSoilGaveNoReason;
}

} // namespace

TextureLoad loadTextureFile(const std::string& path, const CpuStageRunner& runStage) {
    const TextureCaps caps = queryTextureCaps();
    TextureLoad load;
    PreparedTexture texture;
    runStage([&] {
        if (!canOpen(path)) {
            load.failure = kSoilOpenFailure;
            return;
        }
        int width = 0, height = 0, channels = 0;
        SOIL_load_image("", &width, &height, &channels, SOIL_LOAD_AUTO);
        unsigned char* pixels =
            SOIL_load_image(path.c_str(), &width, &height, &channels, SOIL_LOAD_AUTO);
        if (pixels == nullptr) {
            load.failure = soilFailure();
            return;
        }
        // An image of no texels is a failure of SOIL's, like a null result.
        if (width <= 0 || height <= 0 || channels < 1 || channels > 4) {
            load.failure = kSoilGaveNoReason;
        } else if (caps.maxTextureSize > 0) {
            texture = prepareTexture(pixels, width, height, channels, caps);
        }
        SOIL_free_image_data(pixels);
    });
    if (caps.maxTextureSize <= 0 && load.failure.empty()) {
        load.failure = kNoContext;
    }
    return load.failure.empty() ? uploaded(texture) : load;
}

TextureLoad createTextureFromPixels(const unsigned char* pixels, int width, int height,
                                    int channels, const CpuStageRunner& runStage) {
    const TextureCaps caps = queryTextureCaps();
    if (caps.maxTextureSize <= 0) {
        return TextureLoad{0, kNoContext};
    }
    PreparedTexture texture;
    runStage([&] { texture = prepareTexture(pixels, width, height, channels, caps); });
    return uploaded(texture);
}
