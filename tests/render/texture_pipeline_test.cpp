#include "render/texture_pipeline.h"

#include <SOIL/SOIL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "gl_test_support.h"
#include "texture_levels.h"

namespace {

const std::string kData = VELDRUNE_RENDER_TEST_DATA;
const std::string kSamples = VELDRUNE_IMAGE_SAMPLES;

constexpr unsigned int kSoilFlags = SOIL_FLAG_MIPMAPS | SOIL_FLAG_MULTIPLY_ALPHA |
                                    SOIL_FLAG_INVERT_Y | SOIL_FLAG_COMPRESS_TO_DXT |
                                    SOIL_FLAG_NTSC_SAFE_RGB;

// A photograph-like picture: smooth colour ramps with a little noise, alpha
// running from opaque to clear, from a fixed seed.
std::vector<unsigned char> picture(int width, int height, int channels, std::uint32_t seed) {
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * channels);
    std::uint32_t state = seed;
    auto noise = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<int>(state >> 27); // 0..31
    };
    std::size_t k = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < channels; ++c, ++k) {
                const int ramp = (c % 2 == 0 ? x * 255 / std::max(1, width - 1)
                                             : y * 255 / std::max(1, height - 1));
                pixels[k] = static_cast<unsigned char>(std::min(255, ramp / 2 + 64 + noise()));
            }
        }
    }
    return pixels;
}

class TexturePipelineTest : public ::testing::Test {
  protected:
    void SetUp() override { makeTestContextCurrent(); }
};

// Every size class that takes a different road through the rescale, the
// block averages and the compression: one texel, power-of-two sides (no
// rescale), odd and prime sides, long thin images, each with 1 to 4 channels.
TEST_F(TexturePipelineTest, PixelsGiveSoilsTexelsAtEveryLevel) {
    struct Size {
        int width, height;
    };
    const Size sizes[] = {{1, 1},     {2, 1},   {1, 2},   {3, 3},    {5, 2},
                          {7, 13},    {64, 32}, {1, 16},  {16, 1},   {37, 2},
                          {127, 131}, {257, 3}, {2, 251}, {300, 77}, {513, 129}};
    std::uint32_t seed = 1;
    for (const Size& size : sizes) {
        for (int channels = 1; channels <= 4; ++channels) {
            SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + "x" +
                         std::to_string(channels));
            const std::vector<unsigned char> pixels =
                picture(size.width, size.height, channels, ++seed);
            const TextureLoad ours = createTextureFromPixels(pixels.data(), size.width, size.height,
                                                             channels, runInPlace);
            EXPECT_EQ(ours.failure, "");
            const GLuint soils = SOIL_create_OGL_texture(pixels.data(), size.width, size.height,
                                                         channels, SOIL_CREATE_NEW_ID, kSoilFlags);
            expectSameLevels(ours.id, soils);
        }
    }
}

// A bright image rescaled to 4096 x 4096: the sum behind its 1 x 1 level
// passes 2^31 and wraps, which makes that texel 177 where the plain average is
// 176 (grey 187 after the NTSC-safe scaling); the two differ in 5:6:5 too.
TEST_F(TexturePipelineTest, BrightLargeImageGivesSoilsTexelsAtEveryLevel) {
    const int side = 2049;
    const unsigned char grey = 187;
    const std::vector<unsigned char> pixels(static_cast<std::size_t>(side) * side, grey);
    const TextureLoad ours = createTextureFromPixels(pixels.data(), side, side, 1, runInPlace);
    const GLuint soils =
        SOIL_create_OGL_texture(pixels.data(), side, side, 1, SOIL_CREATE_NEW_ID, kSoilFlags);
    expectSameLevels(ours.id, soils);
}

// Files through SOIL's decoder: the sample of every format and photographs
// of odd sizes (colour, grey, alpha, grey with alpha, a prime square).
TEST_F(TexturePipelineTest, FilesGiveSoilsTexelsAtEveryLevel) {
    std::vector<std::string> paths;
    for (const char* file :
         {"colour.jpg", "grey.jpg", "rgb.png", "rgba.png", "palette.png", "grey.png", "bmp3.bmp",
          "palette.bmp", "palette.tga", "truecolour.tga", "rle.tga", "raw.psd", "rle.psd",
          "quadrants.png", "quadrants-alpha.png", "two-colour.png", "red.png", "radiance.hdr",
          "dxt1.dds"}) {
        paths.push_back(kSamples + "/" + file);
    }
    for (const char* file :
         {"photo-613x457.jpg", "photo-grey-211x97.jpg", "photo-alpha-129x67.png",
          "photo-grey-alpha-45x31.png", "photo-127x131.tga", "line-1x64.png", "green-6x3.png"}) {
        paths.push_back(kData + "/" + file);
    }
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const TextureLoad ours = loadTextureFile(path, runInPlace);
        EXPECT_EQ(ours.failure, "");
        const GLuint soils =
            SOIL_load_OGL_texture(path.c_str(), SOIL_LOAD_AUTO, SOIL_CREATE_NEW_ID, kSoilFlags);
        expectSameLevels(ours.id, soils);
    }
}

// SOIL leaves a one-texel-wide (or -high) image whose long side is not a
// power of two unscaled, and uploads a buffer it never wrote. Ours repeats the
// one column when stretching, so a plain colour stays that colour: the
// texture equals SOIL's of the same colour at the power-of-two length.
TEST_F(TexturePipelineTest, OneTexelWideImagesStretchTheirOneColumn) {
    for (int channels = 1; channels <= 4; ++channels) {
        for (const bool wide : {false, true}) {
            SCOPED_TRACE(std::to_string(channels) + (wide ? " wide" : " high"));
            const int length = 37;
            const int stretched = 64;
            std::vector<unsigned char> colour = {200, 90, 30, 180};
            colour.resize(static_cast<std::size_t>(channels));
            std::vector<unsigned char> line, longer;
            for (int i = 0; i < stretched; ++i) {
                if (i < length) {
                    line.insert(line.end(), colour.begin(), colour.end());
                }
                longer.insert(longer.end(), colour.begin(), colour.end());
            }
            const TextureLoad ours = createTextureFromPixels(
                line.data(), wide ? length : 1, wide ? 1 : length, channels, runInPlace);
            const GLuint soils =
                SOIL_create_OGL_texture(longer.data(), wide ? stretched : 1, wide ? 1 : stretched,
                                        channels, SOIL_CREATE_NEW_ID, kSoilFlags);
            expectSameLevels(ours.id, soils);
        }
    }
}

TEST_F(TexturePipelineTest, UnreadableFileFailsWithSoilsReason) {
    const TextureLoad missing = loadTextureFile(kData + "/no-such-file.png", runInPlace);
    EXPECT_EQ(missing.id, 0u);
    EXPECT_EQ(missing.failure, "Unable to open file");
    const TextureLoad text = loadTextureFile(kData + "/not-an-image.txt", runInPlace);
    EXPECT_EQ(text.id, 0u);
    EXPECT_EQ(text.failure, "Image not of any known type, or corrupt");
}

// The arithmetic runs where the runner puts it, the GL calls on the caller.
TEST_F(TexturePipelineTest, CpuStageRunsOnTheRunnersThread) {
    std::thread::id worker;
    const TextureLoad load = loadTextureFile(kData + "/green-6x3.png", [&](const auto& work) {
        std::thread thread([&] {
            worker = std::this_thread::get_id();
            work();
        });
        thread.join();
    });
    EXPECT_NE(load.id, 0u);
    EXPECT_NE(worker, std::thread::id());
    EXPECT_NE(worker, std::this_thread::get_id());
}

} // namespace
