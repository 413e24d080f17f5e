/*
 * Turns a decoded image into the mipmap levels that are handed to GL. prepareTexture picks the
 * instance of prepareWith for the channel count; that brings the sides to powers of two, shrinks
 * the image if it exceeds the driver's limit, and has firstLevels make levels 0 and 1 in one
 * threaded pass. That pass also leaves the 16-bit sums from which level 2 is averaged, and deeper
 * levels add up the sums of the level before, so rounding never builds up from level to level.
 * Cancelling works by an exception thrown between these steps on the calling thread, which drops
 * whatever was made so far.
 */
#include "render/texture_prepare.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "render/dxt_blocks.h"
#include "render/mipmap_sums.h"
#include "render/rescaled_rows.h"
#include "render/safe_rows.h"
#include "render/texel_buffer.h"

using namespace texture_stage;

namespace {

// A null flag means the load cannot be cancelled. Called from prepareTexture and prepareWith but
// not from the work given to the threads, so a flag set during a pass takes effect once that pass
// has ended.
void stopIfCancelled(const std::atomic<bool>* cancel) {
    if (cancel != nullptr && cancel->load()) {
        throw TextureLoadCancelled{};
    }
}

// The smallest power of two not below `size`: 300 gives 512, 256 stays 256, and 1 gives 1.
int nextPowerOfTwo(int size) {
    int power = 1;
    while (power < size) {
        power *= 2;
    }
    return power;
}

// Makes level 2 and the smaller ones from a whole image of averages. Levels 0 and 1 don't come
// through here: firstLevels writes them band by band.
TextureLevel levelOf(const TexelBytes& texels, int width, int height, int channels, bool compress,
                     TextureWorkers& workers) {
    TextureLevel level;
    level.width = width;
    level.height = height;
    level.bytes = compress ? dxt::compressImage(texels.data(), width, height, channels, workers)
                           : std::vector<unsigned char>(texels.begin(), texels.end());
    return level;
}

// Gives a level its full storage before the threads start, so that bands can write at fixed
// offsets without the vector moving. The cast comes first so that the whole product is computed in
// size_t.
void sizeLevel(TextureLevel& level, int width, int height, int channels, bool compress) {
    level.width = width;
    level.height = height;
    level.bytes.resize(compress ? dxt::imageBytes(width, height, channels)
                                : static_cast<std::size_t>(width) * height * channels);
}

// Levels 0 and 1 and the sums of level 2, eight rows of level 0 at a time:
// the rows are made (flipped, made safe, rescaled), compressed or copied into
// level 0, and summed into four rows of level 1, which are averaged,
// compressed or copied into level 1 and summed into two rows of level 2's
// sums. Only level 2's sums are kept whole (of at most 16 texels of 255, so
// 16 bits each): neither the rows of level 0 nor level 1's sums are. The
// sides are powers of two, so a band's rows pair up (one row alone when the
// image is one row high). `makerFor()` gives each thread its own row maker,
// called as make(row, destination).
template <int channels, class MakerFor>
void firstLevels(MakerFor makerFor, int width, int height, bool compress, TextureLevel& level0,
                 TextureLevel& level1, TexelBuffer<std::uint16_t>& level2Sums,
                 TextureWorkers& workers) {
    // Two block rows of level 0, one of level 1.
    constexpr int kBandRows = 8;
    constexpr int kBlockRows = 4;
    // The offsets below count whole 4 x 4 blocks, with a partial block rounded up: a width of 2
    // still takes (2 + 3) / 4 = 1 block a row.
    const std::size_t blockBytes = dxt::blockBytes(channels);
    const int width1 = std::max(1, width / 2);
    const int height1 = std::max(1, height / 2);
    const int width2 = std::max(1, width1 / 2);
    const bool hasLevel1 = width >= 2 || height >= 2;
    const bool hasLevel2 = width >= 4 || height >= 4;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * channels;
    const std::size_t rowBytes1 = static_cast<std::size_t>(width1) * channels;
    const std::size_t rowBytes2 = static_cast<std::size_t>(width2) * channels;
    const std::size_t blockRow = static_cast<std::size_t>((width + 3) / 4) * blockBytes;
    const std::size_t blockRow1 = static_cast<std::size_t>((width1 + 3) / 4) * blockBytes;
    // The number of level 0 texels behind one texel of level 1: 4 as a rule, 2 when one side is 1,
    // and 1 for a single texel, where there is no level 1.
    const auto area1 = static_cast<std::uint32_t>(std::min(2, width) * std::min(2, height));
    sizeLevel(level0, width, height, channels, compress);
    if (hasLevel1) {
        sizeLevel(level1, width1, height1, channels, compress);
    }
    if (hasLevel2) {
        level2Sums.resize(rowBytes2 * static_cast<std::size_t>(std::max(1, height1 / 2)));
    }
    // With a power-of-two height, either all bands have 8 rows or there is a single band of 1, 2
    // or 4. A band writes only its own rows of level 0, level 1 and level 2's sums, so the threads
    // share these buffers without a lock.
    const int bands = (height + kBandRows - 1) / kBandRows;
    workers.forEach(bands, static_cast<std::int64_t>(rowBytes) * height, [&](int begin, int end) {
        auto maker = makerFor();
        // Scratch rows, made once for a thread's range and overwritten by each band in it. Eight
        // rows of level 0 give at most four rows of level 1, which is what the other two buffers
        // hold.
        TexelBytes band(rowBytes * kBandRows);
        TexelBuffer<std::uint16_t> sums1(rowBytes1 * kBlockRows);
        TexelBytes texels1(rowBytes1 * kBlockRows);
        for (int b = begin; b < end; ++b) {
            const int top = b * kBandRows;
            const int rows = std::min(kBandRows, height - top);
            for (int r = 0; r < rows; ++r) {
                maker.make(top + r, band.data() + rowBytes * static_cast<std::size_t>(r));
            }
            for (int r = 0; r < rows; r += kBlockRows) {
                const unsigned char* from = band.data() + rowBytes * static_cast<std::size_t>(r);
                const int y = top + r;
                const int count = std::min(kBlockRows, rows - r);
                // `y` is a multiple of 4 here, so y / 4 is the block row: in band 1, r = 4 gives y
                // = 12 and block row 3.
                if (compress) {
                    dxt::compressBlockRow(from, width, count, channels, 0,
                                          level0.bytes.data() +
                                              blockRow * static_cast<std::size_t>(y / kBlockRows));
                } else {
                    std::memcpy(level0.bytes.data() + rowBytes * static_cast<std::size_t>(y), from,
                                rowBytes * static_cast<std::size_t>(count));
                }
            }
            if (!hasLevel1) {
                continue;
            }
            // An image one row high has no lower row to pair with: its single row is passed with a
            // null partner and only neighbours in x are summed.
            const int rows1 = height < 2 ? 1 : rows / 2;
            for (int r = 0; r < rows1; ++r) {
                const unsigned char* upper =
                    band.data() + rowBytes * static_cast<std::size_t>(height < 2 ? 0 : 2 * r);
                sumChildRow<channels>(upper, height < 2 ? nullptr : upper + rowBytes, width,
                                      sums1.data() + rowBytes1 * static_cast<std::size_t>(r));
            }
            averagesInto(sums1.data(), rowBytes1 * static_cast<std::size_t>(rows1), area1,
                         texels1.data());
            // A full band yields exactly one block row of level 1, so the band's index is also the
            // block row's index.
            if (compress) {
                dxt::compressBlockRow(texels1.data(), width1, rows1, channels, 0,
                                      level1.bytes.data() +
                                          blockRow1 * static_cast<std::size_t>(b));
            } else {
                std::memcpy(level1.bytes.data() +
                                rowBytes1 * static_cast<std::size_t>(b) * kBlockRows,
                            texels1.data(), rowBytes1 * static_cast<std::size_t>(rows1));
            }
            if (!hasLevel2) {
                continue;
            }
            // Sums the sums of level 1, not its rounded averages, so a level 2 texel is the
            // average of up to 16 level 0 texels, rounded once. A band of 8 rows gives 2 rows,
            // stored from row 2 * b; with a height of 4, the only band gives 1.
            const int rows2 = height1 < 2 ? 1 : rows1 / 2;
            for (int r = 0; r < rows2; ++r) {
                const std::uint16_t* upper =
                    sums1.data() + rowBytes1 * static_cast<std::size_t>(height1 < 2 ? 0 : 2 * r);
                sumChildRow<channels>(upper, height1 < 2 ? nullptr : upper + rowBytes1, width1,
                                      level2Sums.data() +
                                          rowBytes2 * static_cast<std::size_t>(b * 2 + r));
            }
        }
    });
}

// The source pixels are read through `safe`, which points into them, so they must stay alive until
// pixelsRead is called. After that, only buffers owned here are used.
template <int channels>
PreparedTexture prepareWith(const unsigned char* pixels, int width, int height,
                            const TextureCaps& caps, TextureWorkers& workers,
                            const std::atomic<bool>* cancel,
                            const std::function<void()>& pixelsRead) {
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
    TextureLevel second;
    TexelBuffer<std::uint16_t> level2Sums;
    if (potWidth <= maxSize && potHeight <= maxSize) {
        // From here on width and height are the sides of level 0. The row makers capture them by
        // reference and so see the new values, while `safe` was built with the source's size.
        width = potWidth;
        height = potHeight;
        if (rescale) {
            firstLevels<channels>([&] { return RescaledRows<channels>(safe, width, height); },
                                  width, height, caps.s3tc, first, second, level2Sums, workers);
        } else {
            firstLevels<channels>([&] { return safe; }, width, height, caps.s3tc, first, second,
                                  level2Sums, workers);
        }
        if (pixelsRead) {
            pixelsRead();
        }
    } else {
        // Too large for the driver: made whole, then shrunk by whole blocks.
        TexelBytes image(static_cast<std::size_t>(potWidth) * potHeight * channels);
        RescaledRows<channels> rows(safe, potWidth, potHeight);
        for (int y = 0; y < potHeight; ++y) {
            if (rescale) {
                rows.make(y, image.data() + static_cast<std::size_t>(y) * potWidth * channels);
            } else {
                safe.make(y, image.data() + static_cast<std::size_t>(y) * potWidth * channels);
            }
        }
        if (pixelsRead) {
            pixelsRead();
        }
        // Each axis is reduced on its own: 8192 x 1024 under a limit of 4096 gives blocks of 2 x 1
        // and a level 0 of 4096 x 1024.
        const int blockX = potWidth > maxSize ? potWidth / maxSize : 1;
        const int blockY = potHeight > maxSize ? potHeight / maxSize : 1;
        image = reducedByBlocks(image, potWidth, potHeight, channels, blockX, blockY);
        width = potWidth / blockX;
        height = potHeight / blockY;
        const std::size_t rowBytes = static_cast<std::size_t>(width) * channels;
        // Hands the finished image to firstLevels in the form of a row maker. It only points at
        // `image`, which must stay unchanged until the pass is over; the threads do nothing but
        // read it.
        struct CopiedRows {
            const TexelBytes* image;
            std::size_t rowBytes;
            void make(int y, unsigned char* to) const {
                std::memcpy(to, image->data() + rowBytes * static_cast<std::size_t>(y), rowBytes);
            }
        };
        firstLevels<channels>(
            [&] {
                return CopiedRows{&image, rowBytes};
            },
            width, height, caps.s3tc, first, second, level2Sums, workers);
    }
    texture.levels.push_back(std::move(first));
    // For a 1 x 1 image firstLevels leaves `second` empty, and it must not become a level.
    if (width >= 2 || height >= 2) {
        texture.levels.push_back(std::move(second));
    }
    stopIfCancelled(cancel);

    // Deeper sums wrap in 32 bits, as noted at blockAverage.
    TexelBuffer<std::uint32_t> sums;
    // These start as level 1's sides and are halved once a turn, after childSums has used them as
    // the size of the level it reads. An 8 x 2 image starts at 4 x 1, makes level 2 as 2 x 1 and
    // level 3 as 1 x 1, then stops because 16 exceeds both sides.
    int sumWidth = std::max(1, width / 2);
    int sumHeight = std::max(1, height / 2);
    for (int level = 2; (1 << level) <= width || (1 << level) <= height; ++level) {
        // Level 2 already has its sums from firstLevels. A sum there is at most 16 * 255 = 4080,
        // but by level 5 it can reach 1024 * 255 = 261120, past 16 bits, so the sums widen to 32
        // bits from level 3 on.
        if (level == 3) {
            sums = childSums<std::uint32_t, channels>(level2Sums, sumWidth, sumHeight, workers);
            level2Sums = {};
        } else if (level > 3) {
            sums = childSums<std::uint32_t, channels>(sums, sumWidth, sumHeight, workers);
        }
        sumWidth = std::max(1, sumWidth / 2);
        sumHeight = std::max(1, sumHeight / 2);
        // How many level 0 texels one sum covers, limited by the image's sides: for 8 x 2, level 2
        // divides by 4 * 2 = 8 and level 3 by 8 * 2 = 16.
        const auto area = static_cast<std::uint32_t>(std::min(1 << level, width)) *
                          static_cast<std::uint32_t>(std::min(1 << level, height));
        const TexelBytes texels =
            level == 2 ? averagesOf(level2Sums, area) : averagesOf(sums, area);
        texture.levels.push_back(
            levelOf(texels, sumWidth, sumHeight, channels, caps.s3tc, workers));
        // Looked at after the last level too, so a load cancelled during it still throws and
        // returns no texture.
        stopIfCancelled(cancel);
    }
    return texture;
}

} // namespace

// Turns the run-time channel count into a template argument, so that the row loops are built for a
// fixed texel size. A count other than 1, 2 or 3 is read as 4 bytes a texel, so the caller must
// pass 1 to 4, and sides of at least 1; prepareTextureFile checks both before it gets here.
PreparedTexture prepareTexture(const unsigned char* pixels, int width, int height, int channels,
                               const TextureCaps& caps, TextureWorkers& workers,
                               const std::atomic<bool>* cancel,
                               const std::function<void()>& pixelsRead) {
    stopIfCancelled(cancel);
    switch (channels) {
    case 1:
        return prepareWith<1>(pixels, width, height, caps, workers, cancel, pixelsRead);
    case 2:
        return prepareWith<2>(pixels, width, height, caps, workers, cancel, pixelsRead);
    case 3:
        return prepareWith<3>(pixels, width, height, caps, workers, cancel, pixelsRead);
    default:
        return prepareWith<4>(pixels, width, height, caps, workers, cancel, pixelsRead);
    }
}
