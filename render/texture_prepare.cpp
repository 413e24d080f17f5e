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

void stopIfCancelled(const std::atomic<bool>* cancel) {
    if (cancel != nullptr && cancel->load()) {
        throw TextureLoadCancelled{};
    }
}

int nextPowerOfTwo(int size) {
    int power = 1;
    while (power < size) {
        power *= 2;
    }
    return power;
}

TextureLevel levelOf(const TexelBytes& texels, int width, int height, int channels, bool compress,
                     TextureWorkers& workers) {
    TextureLevel level;
    level.width = width;
    level.height = height;
    level.bytes = compress ? dxt::compressImage(texels.data(), width, height, channels, workers)
                           : std::vector<unsigned char>(texels.begin(), texels.end());
    return level;
}

// Level 0 and the sums of level 1, four rows of level 0 at a time: the rows
// are made (flipped, made safe, rescaled), compressed and summed, and never
// kept whole. `makerFor()` gives each thread its own row maker, called as
// make(row, destination).
template <int channels, class MakerFor>
void firstLevel(MakerFor makerFor, int width, int height, bool compress, TextureLevel& level,
                TexelBuffer<std::uint16_t>& firstSums, TextureWorkers& workers) {
    const std::size_t blockBytes = dxt::blockBytes(channels);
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
    workers.forEach(bands, static_cast<std::int64_t>(rowBytes) * height, [&](int begin, int end) {
        auto maker = makerFor();
        TexelBytes band(rowBytes * kBandRows);
        for (int b = begin; b < end; ++b) {
            const int top = b * kBandRows;
            const int rows = std::min(kBandRows, height - top);
            for (int r = 0; r < rows; ++r) {
                maker.make(top + r, band.data() + rowBytes * static_cast<std::size_t>(r));
            }
            if (compress) {
                dxt::compressBlockRow(band.data(), width, rows, channels, 0,
                                      level.bytes.data() +
                                          static_cast<std::size_t>(b) * blocksX * blockBytes);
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
                const unsigned char* upper = band.data() + rowBytes * static_cast<std::size_t>(r);
                sumChildRow<channels>(upper, upper + rowBytes, width,
                                      firstSums.data() +
                                          sumRow * static_cast<std::size_t>((top + r) / 2));
            }
        }
    });
}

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
    TexelBuffer<std::uint16_t> firstSums;
    if (potWidth <= maxSize && potHeight <= maxSize) {
        width = potWidth;
        height = potHeight;
        if (rescale) {
            firstLevel<channels>([&] { return RescaledRows<channels>(safe, width, height); }, width,
                                 height, caps.s3tc, first, firstSums, workers);
        } else {
            firstLevel<channels>([&] { return safe; }, width, height, caps.s3tc, first, firstSums,
                                 workers);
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
        const int blockX = potWidth > maxSize ? potWidth / maxSize : 1;
        const int blockY = potHeight > maxSize ? potHeight / maxSize : 1;
        image = reducedByBlocks(image, potWidth, potHeight, channels, blockX, blockY);
        width = potWidth / blockX;
        height = potHeight / blockY;
        const std::size_t rowBytes = static_cast<std::size_t>(width) * channels;
        struct CopiedRows {
            const TexelBytes* image;
            std::size_t rowBytes;
            void make(int y, unsigned char* to) const {
                std::memcpy(to, image->data() + rowBytes * static_cast<std::size_t>(y), rowBytes);
            }
        };
        firstLevel<channels>(
            [&] {
                return CopiedRows{&image, rowBytes};
            },
            width, height, caps.s3tc, first, firstSums, workers);
    }
    texture.levels.push_back(std::move(first));
    stopIfCancelled(cancel);

    // Deeper sums wrap in 32 bits, as noted at blockAverage.
    TexelBuffer<std::uint32_t> sums;
    int sumWidth = width;
    int sumHeight = height;
    for (int level = 1; (1 << level) <= width || (1 << level) <= height; ++level) {
        if (level == 2) {
            sums = childSums<std::uint32_t, channels>(firstSums, sumWidth, sumHeight, workers);
            firstSums = {};
        } else if (level > 2) {
            sums = childSums<std::uint32_t, channels>(sums, sumWidth, sumHeight, workers);
        }
        sumWidth = std::max(1, sumWidth / 2);
        sumHeight = std::max(1, sumHeight / 2);
        const auto area = static_cast<std::uint32_t>(std::min(1 << level, width)) *
                          static_cast<std::uint32_t>(std::min(1 << level, height));
        const TexelBytes texels = level == 1 ? averagesOf(firstSums, area) : averagesOf(sums, area);
        texture.levels.push_back(
            levelOf(texels, sumWidth, sumHeight, channels, caps.s3tc, workers));
        stopIfCancelled(cancel);
    }
    return texture;
}

} // namespace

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
