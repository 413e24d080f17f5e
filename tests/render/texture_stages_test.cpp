// The GL-free stages of a texture load, against SOIL's own GL-free helpers.
// This executable links no GL library: a GL call in a stage fails its link.

// SOIL's DXT header declares C functions without saying so.
extern "C" {
#include <SOIL/image_DXT.h>
}
#include <SOIL/image_helper.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "allocation_faults.h"
#include "render/dxt_blocks.h"
#include "render/texture_load.h"
#include "render/texture_prepare.h"
#include "render/texture_workers.h"
#include "test_pictures.h"

namespace {

std::vector<unsigned char> soilDxt(const std::vector<unsigned char>& image, int width, int height,
                                   int channels) {
    int size = 0;
    unsigned char* bytes =
        channels == 4 ? convert_image_to_DXT5(image.data(), width, height, channels, &size)
                      : convert_image_to_DXT1(image.data(), width, height, channels, &size);
    std::vector<unsigned char> out(bytes, bytes + size);
    std::free(bytes);
    return out;
}

// The blocks are SOIL's, for sides that are and are not multiples of 4
// (partial blocks) and of 16: a row of fewer blocks than a wide lane holds
// is fitted one block at a time, one of more as wide groups and single
// blocks left over. On photograph-like and on flat and extreme blocks.
TEST(DxtBlocks, BlocksAreSoilsOneAtATimeAndInWideGroups) {
    struct Size {
        int width, height;
    };
    const Size sizes[] = {{4, 4}, {16, 8}, {20, 12}, {37, 13}, {64, 64}, {3, 2}};
    TextureWorkers workers(3);
    std::uint32_t seed = 1;
    for (const Size& size : sizes) {
        for (const int channels : {3, 4}) {
            for (const bool flat : {false, true}) {
                const std::vector<unsigned char> image =
                    picture(size.width, size.height, channels, ++seed, flat);
                const std::vector<unsigned char> want =
                    soilDxt(image, size.width, size.height, channels);
                SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + "x" +
                             std::to_string(channels) + (flat ? " flat" : ""));
                EXPECT_EQ(
                    dxt::compressImage(image.data(), size.width, size.height, channels, workers),
                    want);
            }
        }
    }
}

// Level 0 is the image flipped, made NTSC-safe and rescaled to power-of-two
// sides as SOIL's helpers do it; level L averages blocks of 2^L of level 0.
TEST(TexturePrepare, LevelsAreSoilsRescaleAndMipmaps) {
    struct Size {
        int width, height;
    };
    const Size sizes[] = {{1, 1}, {3, 3}, {64, 32}, {37, 2}, {127, 131}, {300, 77}};
    const TextureCaps caps{4096, false};
    std::uint32_t seed = 50;
    for (const Size& size : sizes) {
        for (const int channels : {1, 3}) {
            SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + "x" +
                         std::to_string(channels));
            const int width = size.width, height = size.height;
            const std::vector<unsigned char> pixels = picture(width, height, channels, ++seed);
            std::vector<unsigned char> safe(pixels.size());
            const std::size_t row = static_cast<std::size_t>(width) * channels;
            for (int y = 0; y < height; ++y) {
                std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(row * (height - 1 - y)),
                            row, safe.begin() + static_cast<std::ptrdiff_t>(row * y));
            }
            scale_image_RGB_to_NTSC_safe(safe.data(), width, height, channels);
            int potWidth = 1, potHeight = 1;
            while (potWidth < width) {
                potWidth *= 2;
            }
            while (potHeight < height) {
                potHeight *= 2;
            }
            std::vector<unsigned char> level0 = safe;
            if (potWidth != width || potHeight != height) {
                level0.resize(static_cast<std::size_t>(potWidth) * potHeight * channels);
                up_scale_image(safe.data(), width, height, channels, level0.data(), potWidth,
                               potHeight);
            }
            const PreparedTexture prepared = prepareTexture(pixels.data(), width, height, channels,
                                                            caps, TextureWorkers::shared());
            ASSERT_FALSE(prepared.levels.empty());
            EXPECT_EQ(prepared.levels[0].bytes, level0);
            for (std::size_t level = 1; level < prepared.levels.size(); ++level) {
                SCOPED_TRACE("mipmap level " + std::to_string(level));
                const TextureLevel& got = prepared.levels[level];
                std::vector<unsigned char> want(got.bytes.size());
                const int block = 1 << level;
                mipmap_image(level0.data(), potWidth, potHeight, channels, want.data(),
                             std::min(block, potWidth), std::min(block, potHeight));
                EXPECT_EQ(got.bytes, want);
            }
            EXPECT_EQ(prepared.levels.back().width * prepared.levels.back().height, 1);
        }
    }
}

// The shares are made from units that write only their own outputs, so any
// number of threads gives every byte of one thread's texture.
TEST(TextureWorkers, AnyNumberOfThreadsGivesTheSameTexture) {
    const int width = 700, height = 500;
    for (const int channels : {3, 4}) {
        for (const bool s3tc : {false, true}) {
            SCOPED_TRACE(std::to_string(channels) + (s3tc ? " DXT" : " plain"));
            const std::vector<unsigned char> pixels = picture(width, height, channels, 9);
            const TextureCaps caps{4096, s3tc};
            TextureWorkers alone(1);
            const PreparedTexture want =
                prepareTexture(pixels.data(), width, height, channels, caps, alone);
            for (const unsigned threads : {2u, 3u, 8u}) {
                TextureWorkers workers(threads);
                ASSERT_EQ(workers.threads(), threads);
                const PreparedTexture got =
                    prepareTexture(pixels.data(), width, height, channels, caps, workers);
                ASSERT_EQ(got.levels.size(), want.levels.size());
                for (std::size_t level = 0; level < got.levels.size(); ++level) {
                    EXPECT_EQ(got.levels[level].bytes, want.levels[level].bytes)
                        << threads << " threads, level " << level;
                }
            }
        }
    }
}

// An exception in any share, the caller's or a helper's, reaches the caller
// once every share has ended; the workers then take the next job.
TEST(TextureWorkers, ExceptionOfAnyShareReachesTheCallerAfterAllShares) {
    TextureWorkers workers(4);
    const int count = 8;
    for (int thrower = 0; thrower < count; ++thrower) {
        SCOPED_TRACE("unit " + std::to_string(thrower));
        std::vector<std::atomic<int>> ran(count);
        EXPECT_THROW(workers.forEach(count, TextureWorkers::kParallelMinimumBytes,
                                     [&](int begin, int end) {
                                         for (int i = begin; i < end; ++i) {
                                             if (i == thrower) {
                                                 throw std::runtime_error("unit failed");
                                             }
                                             ++ran[static_cast<std::size_t>(i)];
                                         }
                                     }),
                     std::runtime_error);
        std::vector<int> done(count, 0);
        workers.forEach(count, TextureWorkers::kParallelMinimumBytes, [&](int begin, int end) {
            for (int i = begin; i < end; ++i) {
                ++done[static_cast<std::size_t>(i)];
            }
        });
        EXPECT_EQ(done, std::vector<int>(count, 1));
    }
}

// Two threads giving jobs to the same workers each get every unit of their
// own jobs run once.
TEST(TextureWorkers, JobsFromTwoThreadsRunOneAfterAnother) {
    TextureWorkers workers(3);
    const int count = 64, rounds = 200;
    auto give = [&workers](std::vector<int>& runs) {
        for (int round = 0; round < rounds; ++round) {
            workers.forEach(count, TextureWorkers::kParallelMinimumBytes,
                            [&runs](int begin, int end) {
                                for (int i = begin; i < end; ++i) {
                                    ++runs[static_cast<std::size_t>(i)];
                                }
                            });
        }
    };
    std::vector<int> first(count, 0), second(count, 0);
    std::thread other(give, std::ref(second));
    give(first);
    other.join();
    EXPECT_EQ(first, std::vector<int>(count, rounds));
    EXPECT_EQ(second, std::vector<int>(count, rounds));
}

// A cancel flag set during any stage stops the preparation at the next
// stage boundary; one set before it starts stops it at once.
TEST(TexturePrepare, CancelDuringAnyStageStopsAtTheNextBoundary) {
    const int width = 300, height = 200, channels = 4;
    const std::vector<unsigned char> pixels = picture(width, height, channels, 11);
    const TextureCaps caps{4096, true};
    TextureWorkers workers(2);
    allocfault::arm(-1);
    prepareTexture(pixels.data(), width, height, channels, caps, workers);
    const int allocations = allocfault::disarm();
    ASSERT_GT(allocations, 3);
    for (int at = -1; at < allocations; ++at) {
        SCOPED_TRACE("cancelled at allocation " + std::to_string(at));
        std::atomic<bool> cancel{at < 0};
        allocfault::arm(at, &cancel);
        EXPECT_THROW(prepareTexture(pixels.data(), width, height, channels, caps, workers, &cancel),
                     TextureLoadCancelled);
        allocfault::disarm();
    }
}

// The image is read no more once levels 0 and 1 are made: the caller is told
// once, before the smaller levels are made (or, when the image is first made
// whole to be shrunk for the driver, before it is shrunk), and pixels
// overwritten then change no level.
TEST(TexturePrepare, PixelsAreLetGoOnceTheFirstLevelsAreMade) {
    struct Case {
        int width, height, maxTextureSize;
    };
    const Case cases[] = {{256, 64, 4096}, {300, 77, 4096}, {300, 77, 64}};
    for (const Case& c : cases) {
        for (const int channels : {3, 4}) {
            for (const bool s3tc : {false, true}) {
                SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + "x" +
                             std::to_string(channels) + (s3tc ? " DXT" : " plain") + " limit " +
                             std::to_string(c.maxTextureSize));
                const TextureCaps caps{c.maxTextureSize, s3tc};
                const std::vector<unsigned char> original =
                    picture(c.width, c.height, channels, 17);
                const PreparedTexture want =
                    prepareTexture(original.data(), c.width, c.height, channels, caps);
                std::vector<unsigned char> pixels = original;
                std::vector<int> allocationsWhenLetGo;
                allocfault::arm(-1);
                const PreparedTexture got =
                    prepareTexture(pixels.data(), c.width, c.height, channels, caps,
                                   TextureWorkers::shared(), nullptr, [&] {
                                       allocationsWhenLetGo.push_back(allocfault::counted());
                                       std::fill(pixels.begin(), pixels.end(), 0x5A);
                                   });
                const int allocations = allocfault::disarm();
                ASSERT_EQ(allocationsWhenLetGo.size(), 1u);
                EXPECT_LT(allocationsWhenLetGo.front(), allocations);
                ASSERT_EQ(got.levels.size(), want.levels.size());
                for (std::size_t level = 0; level < got.levels.size(); ++level) {
                    EXPECT_EQ(got.levels[level].bytes, want.levels[level].bytes)
                        << "level " << level;
                }
            }
        }
    }
}

// The whole middle stage of a load, from the file: each allocation of at
// least a kilobyte in turn fails (std::bad_alloc), or cancels the load as a
// user would during that stage. A failure is the load's, in its words, and
// leaves no levels; a cancel leaves no failure (the last stage then uploads
// nothing); the load after them works.
TEST(TextureLoad, FailureOrCancelDuringAnyStageEndsTheMiddleStageCleanly) {
    const std::string path = std::string(VELDRUNE_RENDER_TEST_DATA) + "/photo-613x457.jpg";
    const auto prepare = [&path](int faultAt, bool cancelling) {
        auto work = std::make_unique<TextureLoadWork>();
        work->path = path;
        work->caps = TextureCaps{4096, true};
        allocfault::arm(faultAt, cancelling ? &work->cancel : nullptr);
        prepareLoad(*work);
        return std::pair{std::move(work), allocfault::disarm()};
    };
    const auto [whole, allocations] = prepare(-1, false);
    ASSERT_EQ(whole->failure, "");
    ASSERT_FALSE(whole->texture.levels.empty());
    ASSERT_GT(allocations, 3);
    for (int at = 0; at < allocations; ++at) {
        for (const bool cancelling : {false, true}) {
            SCOPED_TRACE((cancelling ? "cancelled at allocation " : "bad_alloc at allocation ") +
                         std::to_string(at));
            const auto [work, counted] = prepare(at, cancelling);
            EXPECT_EQ(work->cancel.load(), cancelling);
            if (cancelling) {
                EXPECT_EQ(work->failure, "");
            } else {
                EXPECT_TRUE(work->failure == "The image could not be decoded: std::bad_alloc" ||
                            work->failure == "The texture could not be made: std::bad_alloc")
                    << work->failure;
                EXPECT_TRUE(work->texture.levels.empty());
            }
        }
    }
    const auto [again, ignored] = prepare(-1, false);
    EXPECT_EQ(again->failure, "");
    EXPECT_EQ(again->texture.levels.size(), whole->texture.levels.size());
}

} // namespace
