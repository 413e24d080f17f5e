#include "render/texture_pipeline.h"

#include <SOIL/SOIL.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <thread>
#include <utility>

namespace {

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

// The image with its rows flipped (bottom row first), its colour components
// scaled into the NTSC-safe range and, where it has alpha, its colour
// multiplied by alpha.
std::vector<unsigned char> flippedSafeColours(const unsigned char* pixels, int width, int height,
                                              int channels) {
    const std::size_t rowBytes =
        static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
    std::vector<unsigned char> image(rowBytes * static_cast<std::size_t>(height));
    const bool hasAlpha = channels % 2 == 0;
    const int colourComponents = hasAlpha ? channels - 1 : channels;
    const std::array<unsigned char, 256> ntsc = ntscTable();
    forEachInTwoHalves(
        height, static_cast<std::int64_t>(image.size()), [&](int rowBegin, int rowEnd) {
            for (int row = rowBegin; row < rowEnd; ++row) {
                const unsigned char* from =
                    pixels + rowBytes * static_cast<std::size_t>(height - 1 - row);
                unsigned char* to = image.data() + rowBytes * static_cast<std::size_t>(row);
                for (int x = 0; x < width; ++x) {
                    const unsigned char* source = from + static_cast<std::size_t>(x) * channels;
                    unsigned char* texel = to + static_cast<std::size_t>(x) * channels;
                    for (int c = 0; c < colourComponents; ++c) {
                        texel[c] = ntsc[source[c]];
                    }
                    if (hasAlpha) {
                        const unsigned char alpha = source[channels - 1];
                        texel[channels - 1] = alpha;
                        for (int c = 0; c < colourComponents; ++c) {
                            texel[c] = premultiplied(texel[c], alpha);
                        }
                    }
                }
            }
        });
    return image;
}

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

void weighRow(const unsigned char* image, int oldWidth, int channels,
              const std::vector<SamplePoint>& columns, int oldRow, WeightedRow& out) {
    const unsigned char* row =
        image + static_cast<std::size_t>(oldRow) * static_cast<std::size_t>(oldWidth) * channels;
    std::size_t k = 0;
    for (const SamplePoint& column : columns) {
        const unsigned char* a = row + static_cast<std::size_t>(column.first) * channels;
        const unsigned char* b = row + static_cast<std::size_t>(column.second) * channels;
        for (int c = 0; c < channels; ++c, ++k) {
            out.first[k] = static_cast<float>(a[c]) * column.weightFirst;
            out.second[k] = static_cast<float>(b[c]) * column.weightSecond;
        }
    }
    out.oldRow = oldRow;
}

// Makes `slot` hold the weighted old row, taking it from `other` when that
// has it: by a swap when `other` is refetched next (`otherIsStale`), else by a
// copy (an old side of 1, both neighbours the same row).
void fetchRow(const unsigned char* image, int oldWidth, int channels,
              const std::vector<SamplePoint>& columns, int oldRow, WeightedRow& slot,
              WeightedRow& other, bool otherIsStale) {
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
    weighRow(image, oldWidth, channels, columns, oldRow, slot);
}

std::vector<unsigned char> rescaled(const std::vector<unsigned char>& image, int width, int height,
                                    int channels, int newWidth, int newHeight) {
    const std::size_t newRowBytes = static_cast<std::size_t>(newWidth) * channels;
    std::vector<unsigned char> out(newRowBytes * static_cast<std::size_t>(newHeight));
    const std::vector<SamplePoint> columns = samplePoints(width, newWidth);
    const std::vector<SamplePoint> rows = samplePoints(height, newHeight);
    forEachInTwoHalves(
        newHeight, static_cast<std::int64_t>(out.size()), [&](int rowBegin, int rowEnd) {
            WeightedRow top, bottom;
            for (WeightedRow* r : {&top, &bottom}) {
                r->first.resize(newRowBytes);
                r->second.resize(newRowBytes);
            }
            for (int y = rowBegin; y < rowEnd; ++y) {
                const SamplePoint& row = rows[static_cast<std::size_t>(y)];
                fetchRow(image.data(), width, channels, columns, row.first, top, bottom, true);
                fetchRow(image.data(), width, channels, columns, row.second, bottom, top, false);
                const float wTop = row.weightFirst;
                const float wBottom = row.weightSecond;
                const float* a = top.first.data();
                const float* b = top.second.data();
                const float* c = bottom.first.data();
                const float* d = bottom.second.data();
                unsigned char* to = out.data() + newRowBytes * static_cast<std::size_t>(y);
                for (std::size_t k = 0; k < newRowBytes; ++k) {
                    float value = 0.5f;
                    value += a[k] * wTop;
                    value += b[k] * wTop;
                    value += c[k] * wBottom;
                    value += d[k] * wBottom;
                    to[k] = static_cast<unsigned char>(static_cast<int>(value));
                }
            }
        });
    return out;
}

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
std::vector<unsigned char> reducedByBlocks(const std::vector<unsigned char>& image, int width,
                                           int height, int channels, int blockX, int blockY) {
    const int newWidth = std::max(1, width / blockX);
    const int newHeight = std::max(1, height / blockY);
    std::vector<unsigned char> out(static_cast<std::size_t>(newWidth) * newHeight * channels);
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
template <class Sum, class Child>
std::vector<Sum> childSums(const std::vector<Child>& children, int childWidth, int childHeight,
                           int channels) {
    const int width = std::max(1, childWidth / 2);
    const int height = std::max(1, childHeight / 2);
    const int stepX = childWidth >= 2 ? 1 : 0;
    const int stepY = childHeight >= 2 ? 1 : 0;
    std::vector<Sum> sums(static_cast<std::size_t>(width) * height * channels);
    const std::size_t childRow = static_cast<std::size_t>(childWidth) * channels;
    forEachInTwoHalves(
        height, static_cast<std::int64_t>(sums.size() * sizeof(Sum)),
        [&](int rowBegin, int rowEnd) {
            for (int j = rowBegin; j < rowEnd; ++j) {
                const Child* upper =
                    children.data() + childRow * static_cast<std::size_t>(j * (1 + stepY));
                const Child* lower = upper + childRow * static_cast<std::size_t>(stepY);
                Sum* to = sums.data() + static_cast<std::size_t>(j) * width * channels;
                for (int i = 0; i < width; ++i) {
                    const std::size_t left = static_cast<std::size_t>(i * (1 + stepX)) * channels;
                    const std::size_t right = left + static_cast<std::size_t>(stepX) * channels;
                    for (int c = 0; c < channels; ++c) {
                        Sum sum = static_cast<Sum>(upper[left + c]);
                        if (stepX != 0) {
                            sum = static_cast<Sum>(sum + upper[right + c]);
                        }
                        if (stepY != 0) {
                            sum = static_cast<Sum>(sum + lower[left + c]);
                            if (stepX != 0) {
                                sum = static_cast<Sum>(sum + lower[right + c]);
                            }
                        }
                        to[static_cast<std::size_t>(i) * channels + c] = sum;
                    }
                }
            }
        });
    return sums;
}

template <class Sum>
std::vector<unsigned char> averagesOf(const std::vector<Sum>& sums, std::uint32_t area) {
    std::vector<unsigned char> out(sums.size());
    for (std::size_t k = 0; k < sums.size(); ++k) {
        out[k] = blockAverage(static_cast<std::uint32_t>(sums[k]), area);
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
void colourLine(const unsigned char* block, int stride, float mean[3], float axis[3]) {
    const float inverse16 = 1.0f / 16.0f;
    float sumR = 0.0f, sumG = 0.0f, sumB = 0.0f;
    float sumRR = 0.0f, sumGG = 0.0f, sumBB = 0.0f;
    float sumRG = 0.0f, sumRB = 0.0f, sumGB = 0.0f;
    for (int i = 0; i < 16 * stride; i += stride) {
        const int r = block[i];
        const int g = block[i + 1];
        const int b = block[i + 2];
        sumR += static_cast<float>(r);
        sumRR += static_cast<float>(r * r);
        sumG += static_cast<float>(g);
        sumGG += static_cast<float>(g * g);
        sumB += static_cast<float>(b);
        sumBB += static_cast<float>(b * b);
        sumRG += static_cast<float>(r * g);
        sumRB += static_cast<float>(r * b);
        sumGB += static_cast<float>(g * b);
    }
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
std::pair<int, int> endColours(const unsigned char* block, int stride) {
    float mean[3], axis[3];
    colourLine(block, stride, mean, axis);
    const float inverseLength2 =
        1.0f / (0.00001f + axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    auto project = [&axis](const unsigned char* t) {
        return axis[0] * static_cast<float>(t[0]) + axis[1] * static_cast<float>(t[1]) +
               axis[2] * static_cast<float>(t[2]);
    };
    float dotMax = project(block);
    float dotMin = dotMax;
    for (int i = 1; i < 16; ++i) {
        const float dot = project(block + i * stride);
        if (dot < dotMin) {
            dotMin = dot;
        } else if (dot > dotMax) {
            dotMax = dot;
        }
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

void compressColourBlock(const unsigned char* block, int stride, unsigned char out[8]) {
    // Index of the colour at 0, 1/3, 2/3 and 1 along the segment.
    constexpr int kOrder[4] = {0, 2, 3, 1};
    const auto [first, second] = endColours(block, stride);
    out[0] = static_cast<unsigned char>(first & 255);
    out[1] = static_cast<unsigned char>((first >> 8) & 255);
    out[2] = static_cast<unsigned char>(second & 255);
    out[3] = static_cast<unsigned char>((second >> 8) & 255);
    out[4] = out[5] = out[6] = out[7] = 0;
    int c0[3], c1[3];
    rgbFrom565(first, c0);
    rgbFrom565(second, c1);
    float line[3];
    float length2 = 0.0f;
    for (int i = 0; i < 3; ++i) {
        line[i] = static_cast<float>(c1[i] - c0[i]);
        length2 += line[i] * line[i];
    }
    if (length2 > 0.0f) {
        length2 = 1.0f / length2;
    }
    for (float& l : line) {
        l *= length2;
    }
    const float offset = line[0] * static_cast<float>(c0[0]) + line[1] * static_cast<float>(c0[1]) +
                         line[2] * static_cast<float>(c0[2]);
    int bit = 32;
    for (int i = 0; i < 16; ++i) {
        const unsigned char* t = block + i * stride;
        const float dot = line[0] * static_cast<float>(t[0]) + line[1] * static_cast<float>(t[1]) +
                          line[2] * static_cast<float>(t[2]) - offset;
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
void gatherBlock(const unsigned char* image, int width, int height, int channels, int x, int y,
                 int blockStride, unsigned char* block) {
    const int colourStep = channels < 3 ? 0 : 1;
    const bool hasAlpha = channels % 2 == 0;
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
            if (blockStride == 4) {
                block[k + 3] = hasAlpha ? t[channels - 1] : 255;
            }
        }
    }
}

// DXT1 for images without alpha, DXT5 for images with.
std::vector<unsigned char> compressed(const std::vector<unsigned char>& image, int width,
                                      int height, int channels) {
    const bool withAlpha = channels % 2 == 0;
    const std::size_t blockBytes = withAlpha ? kDxt5BlockBytes : kDxt1BlockBytes;
    const int blocksX = (width + 3) / 4;
    const int blocksY = (height + 3) / 4;
    std::vector<unsigned char> out(static_cast<std::size_t>(blocksX) * blocksY * blockBytes);
    forEachInTwoHalves(blocksY, static_cast<std::int64_t>(out.size()),
                       [&](int rowBegin, int rowEnd) {
                           unsigned char block[16 * 4];
                           for (int by = rowBegin; by < rowEnd; ++by) {
                               unsigned char* to =
                                   out.data() + static_cast<std::size_t>(by) * blocksX * blockBytes;
                               for (int bx = 0; bx < blocksX; ++bx, to += blockBytes) {
                                   if (withAlpha) {
                                       gatherBlock(image.data(), width, height, channels, bx * 4,
                                                   by * 4, 4, block);
                                       compressAlphaBlock(block, to);
                                       compressColourBlock(block, 4, to + 8);
                                   } else {
                                       gatherBlock(image.data(), width, height, channels, bx * 4,
                                                   by * 4, 3, block);
                                       compressColourBlock(block, 3, to);
                                   }
                               }
                           }
                       });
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

TextureLevel levelOf(std::vector<unsigned char> texels, int width, int height, int channels,
                     bool compress) {
    TextureLevel level;
    level.width = width;
    level.height = height;
    level.bytes = compress ? compressed(texels, width, height, channels) : std::move(texels);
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

PreparedTexture prepareTexture(const unsigned char* pixels, int width, int height, int channels,
                               const TextureCaps& caps) {
    PreparedTexture texture;
    texture.channels = channels;
    texture.compressed = caps.s3tc;
    std::vector<unsigned char> image = flippedSafeColours(pixels, width, height, channels);
    // Mipmaps need power-of-two sides.
    const int potWidth = nextPowerOfTwo(width);
    const int potHeight = nextPowerOfTwo(height);
    if (potWidth != width || potHeight != height) {
        image = rescaled(image, width, height, channels, potWidth, potHeight);
        width = potWidth;
        height = potHeight;
    }
    const int maxSize = caps.maxTextureSize;
    if (width > maxSize || height > maxSize) {
        const int blockX = width > maxSize ? width / maxSize : 1;
        const int blockY = height > maxSize ? height / maxSize : 1;
        image = reducedByBlocks(image, width, height, channels, blockX, blockY);
        width /= blockX;
        height /= blockY;
    }

    // Level 1 sums fit 16 bits (4 x 255); deeper ones wrap in 32 as noted.
    std::vector<std::uint16_t> firstSums;
    std::vector<std::uint32_t> sums;
    int sumWidth = width;
    int sumHeight = height;
    if (width >= 2 || height >= 2) {
        firstSums = childSums<std::uint16_t>(image, width, height, channels);
    }
    texture.levels.push_back(levelOf(std::move(image), width, height, channels, caps.s3tc));
    for (int level = 1; (1 << level) <= width || (1 << level) <= height; ++level) {
        if (level == 2) {
            sums = childSums<std::uint32_t>(firstSums, sumWidth, sumHeight, channels);
            firstSums = {};
        } else if (level > 2) {
            sums = childSums<std::uint32_t>(sums, sumWidth, sumHeight, channels);
        }
        sumWidth = std::max(1, sumWidth / 2);
        sumHeight = std::max(1, sumHeight / 2);
        const auto area = static_cast<std::uint32_t>(std::min(1 << level, width)) *
                          static_cast<std::uint32_t>(std::min(1 << level, height));
        std::vector<unsigned char> texels =
            level == 1 ? averagesOf(firstSums, area) : averagesOf(sums, area);
        texture.levels.push_back(
            levelOf(std::move(texels), sumWidth, sumHeight, channels, caps.s3tc));
    }
    return texture;
}

GLuint uploadTexture(const PreparedTexture& texture) {
    GLuint id = 0;
    glGenTextures(1, &id);
    if (id == 0) {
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
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    return id;
}

void runInPlace(const std::function<void()>& work) {
    work();
}

namespace {

// Without a current context GL answers nothing and makes no texture.
constexpr const char* kNoContext =
    "Failed to generate an OpenGL texture name; missing OpenGL context?";

TextureLoad uploaded(const PreparedTexture& texture) {
    TextureLoad load;
    load.id = uploadTexture(texture);
    if (load.id == 0) {
        load.failure = kNoContext;
    }
    return load;
}

} // namespace

TextureLoad loadTextureFile(const std::string& path, const CpuStageRunner& runStage) {
    const TextureCaps caps = queryTextureCaps();
    TextureLoad load;
    PreparedTexture texture;
    runStage([&] {
        int width = 0, height = 0, channels = 0;
        unsigned char* pixels =
            SOIL_load_image(path.c_str(), &width, &height, &channels, SOIL_LOAD_AUTO);
        if (pixels == nullptr) {
            const char* reason = SOIL_last_result();
            load.failure = reason != nullptr ? reason : "";
            return;
        }
        if (caps.maxTextureSize > 0) {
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
