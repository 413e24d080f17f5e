#include "render/dxt_blocks.h"

#include <algorithm>
#include <cstring>

#include "render/dxt_lanes.h"
#include "render/texture_workers.h"

// DXT compression of 4 x 4 blocks. The two end colours lie on the block's
// principal colour axis (three steps of the power method on the covariance
// matrix, from the start vector (1, e, pi)), through the block's mean, at the
// extreme projections of its texels; each texel takes the nearest of the four
// colours along the segment between the 5:6:5-rounded ends. Alpha (DXT5) is
// spread in eight even steps between its extremes. All in single precision,
// in this order.

namespace dxt {
namespace {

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

// The colour halves of L::kWidth blocks of 16 texels `stride` bytes apart,
// one block a lane.
template <class L, int stride>
void compressColourBlocks(const unsigned char* const blocks[], unsigned char* const outs[]) {
    constexpr int W = L::kWidth;
    using V = typename L::V;
    // Sums of 16 bytes and of 16 products of bytes stay below 2^24, so adding
    // them up as whole numbers and converting once gives the same floats as
    // adding them up in floats.
    float sums[9][W];
    for (int lane = 0; lane < W; ++lane) {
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
    const V inverse16 = L::set1(1.0f / 16.0f);
    const V sixteen = L::set1(16.0f);
    const V meanR = L::mul(L::load(sums[0]), inverse16);
    const V meanG = L::mul(L::load(sums[1]), inverse16);
    const V meanB = L::mul(L::load(sums[2]), inverse16);
    // Covariances times 16: sum(uv) - 16 u v.
    auto centred = [&](int k, V u, V v) {
        return L::sub(L::load(sums[k]), L::mul(L::mul(sixteen, u), v));
    };
    const V rr = centred(3, meanR, meanR);
    const V gg = centred(4, meanG, meanG);
    const V bb = centred(5, meanB, meanB);
    const V rg = centred(6, meanR, meanG);
    const V rb = centred(7, meanR, meanB);
    const V gb = centred(8, meanG, meanB);
    auto dot3 = [](V a, V x, V b, V y, V c, V z) {
        return L::add(L::add(L::mul(a, x), L::mul(b, y)), L::mul(c, z));
    };
    V x = L::set1(1.0f);
    V y = L::set1(2.718281828f);
    V z = L::set1(3.141592654f);
    constexpr int kPowerSteps = 3;
    for (int step = 0; step < kPowerSteps; ++step) {
        const V a0 = dot3(x, rr, y, rg, z, rb);
        const V a1 = dot3(x, rg, y, gg, z, gb);
        const V a2 = dot3(x, rb, y, gb, z, bb);
        x = a0;
        y = a1;
        z = a2;
    }
    const V inverseLength2 =
        L::div(L::set1(1.0f),
               L::add(L::add(L::add(L::set1(0.00001f), L::mul(x, x)), L::mul(y, y)), L::mul(z, z)));
    float colours[16][3][W];
    for (int lane = 0; lane < W; ++lane) {
        for (int i = 0; i < 16; ++i) {
            for (int c = 0; c < 3; ++c) {
                colours[i][c][lane] = static_cast<float>(blocks[lane][i * stride + c]);
            }
        }
    }
    auto texel = [&colours](int i, int c) { return L::load(colours[i][c]); };
    // The extreme projections on the axis, then the ends through the mean.
    V dotMax = dot3(x, texel(0, 0), y, texel(0, 1), z, texel(0, 2));
    V dotMin = dotMax;
    for (int i = 1; i < 16; ++i) {
        const V dot = dot3(x, texel(i, 0), y, texel(i, 1), z, texel(i, 2));
        dotMin = L::min(dot, dotMin);
        dotMax = L::max(dot, dotMax);
    }
    const V offset = dot3(x, meanR, y, meanG, z, meanB);
    dotMin = L::mul(L::sub(dotMin, offset), inverseLength2);
    dotMax = L::mul(L::sub(dotMax, offset), inverseLength2);
    const V half = L::set1(0.5f);
    int high[3][W], low[3][W];
    const V means[3] = {meanR, meanG, meanB};
    const V axes[3] = {x, y, z};
    for (int c = 0; c < 3; ++c) {
        const V base = L::add(half, means[c]);
        L::store(high[c], L::truncate(L::add(base, L::mul(dotMax, axes[c]))));
        L::store(low[c], L::truncate(L::add(base, L::mul(dotMin, axes[c]))));
    }
    // Index of the colour at 0, 1/3, 2/3 and 1 along the segment.
    constexpr int kOrder[4] = {0, 2, 3, 1};
    float line[3][W], lineOffset[W];
    for (int lane = 0; lane < W; ++lane) {
        const int a = rgbTo565(std::clamp(high[0][lane], 0, 255), std::clamp(high[1][lane], 0, 255),
                               std::clamp(high[2][lane], 0, 255));
        const int b = rgbTo565(std::clamp(low[0][lane], 0, 255), std::clamp(low[1][lane], 0, 255),
                               std::clamp(low[2][lane], 0, 255));
        float l[3];
        startColourBlock(std::max(a, b), std::min(a, b), outs[lane], l, lineOffset[lane]);
        for (int i = 0; i < 3; ++i) {
            line[i][lane] = l[i];
        }
    }
    const V l0 = L::load(line[0]);
    const V l1 = L::load(line[1]);
    const V l2 = L::load(line[2]);
    const V lOffset = L::load(lineOffset);
    const V three = L::set1(3.0f);
    int bit = 32;
    for (int i = 0; i < 16; ++i, bit += 2) {
        const V dot = L::sub(dot3(l0, texel(i, 0), l1, texel(i, 1), l2, texel(i, 2)), lOffset);
        int steps[W];
        L::store(steps, L::truncate(L::add(L::mul(dot, three), half)));
        for (int lane = 0; lane < W; ++lane) {
            unsigned char* out = outs[lane];
            const int step = std::clamp(steps[lane], 0, 3);
            out[bit >> 3] = static_cast<unsigned char>(out[bit >> 3] | (kOrder[step] << (bit & 7)));
        }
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

// One row of blocks (block row `by`) of an image, compressed: DXT1 without
// alpha, DXT5 with; L::kWidth colour blocks at a time, the rest one by one.
template <class L, int channels>
void compressBlockRowWith(const unsigned char* image, int width, int height, int by,
                          unsigned char* to) {
    constexpr bool withAlpha = channels % 2 == 0;
    constexpr int blockStride = withAlpha ? 4 : 3;
    constexpr std::size_t blockBytes = withAlpha ? kDxt5BlockBytes : kDxt1BlockBytes;
    constexpr std::size_t colourAt = withAlpha ? 8 : 0;
    const int blocksX = (width + 3) / 4;
    int bx = 0;
    auto run = [&]<class Lanes>(Lanes) {
        constexpr int W = Lanes::kWidth;
        unsigned char group[W][16 * 4];
        for (; bx + W <= blocksX; bx += W) {
            const unsigned char* blocks[W];
            unsigned char* outs[W];
            for (int lane = 0; lane < W; ++lane) {
                gatherBlock<channels, blockStride>(image, width, height, (bx + lane) * 4, by * 4,
                                                   group[lane]);
                unsigned char* out = to + static_cast<std::size_t>(bx + lane) * blockBytes;
                if constexpr (withAlpha) {
                    compressAlphaBlock(group[lane], out);
                }
                blocks[lane] = group[lane];
                outs[lane] = out + colourAt;
            }
            compressColourBlocks<Lanes, blockStride>(blocks, outs);
        }
    };
    run(L{});
    run(OneLane{});
}

template <class L>
void compressBlockRowOf(const unsigned char* image, int width, int height, int channels, int by,
                        unsigned char* to) {
    switch (channels) {
    case 1:
        return compressBlockRowWith<L, 1>(image, width, height, by, to);
    case 2:
        return compressBlockRowWith<L, 2>(image, width, height, by, to);
    case 3:
        return compressBlockRowWith<L, 3>(image, width, height, by, to);
    default:
        return compressBlockRowWith<L, 4>(image, width, height, by, to);
    }
}

} // namespace

std::size_t blockBytes(int channels) {
    return channels % 2 == 0 ? kDxt5BlockBytes : kDxt1BlockBytes;
}

std::size_t imageBytes(int width, int height, int channels) {
    return static_cast<std::size_t>((width + 3) / 4) * static_cast<std::size_t>((height + 3) / 4) *
           blockBytes(channels);
}

void compressBlockRow(const unsigned char* image, int width, int height, int channels, int by,
                      unsigned char* to) {
    compressBlockRowOf<WideLanes>(image, width, height, channels, by, to);
}

std::vector<unsigned char> compressImage(const unsigned char* image, int width, int height,
                                         int channels, TextureWorkers& workers) {
    std::vector<unsigned char> out(imageBytes(width, height, channels));
    const std::size_t rowBytes = static_cast<std::size_t>((width + 3) / 4) * blockBytes(channels);
    workers.forEach((height + 3) / 4, static_cast<std::int64_t>(out.size()),
                    [&](int rowBegin, int rowEnd) {
                        for (int by = rowBegin; by < rowEnd; ++by) {
                            compressBlockRow(image, width, height, channels, by,
                                             out.data() + static_cast<std::size_t>(by) * rowBytes);
                        }
                    });
    return out;
}

} // namespace dxt
