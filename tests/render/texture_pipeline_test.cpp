#include "render/texture_upload.h"

#include <SOIL/SOIL.h>
#include <SOIL/image_helper.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "gl_test_support.h"
#include "test_pictures.h"
#include "texture_levels.h"
#include "texture_loads.h"

// Last: Xlib's macros (None, Bool) would clash with the names of the headers above.
#include <GL/glx.h>

namespace {

const std::string kData = VELDRUNE_RENDER_TEST_DATA;
const std::string kSamples = VELDRUNE_IMAGE_SAMPLES;

constexpr unsigned int kSoilFlags = SOIL_FLAG_MIPMAPS | SOIL_FLAG_MULTIPLY_ALPHA |
                                    SOIL_FLAG_INVERT_Y | SOIL_FLAG_COMPRESS_TO_DXT |
                                    SOIL_FLAG_NTSC_SAFE_RGB;

class TexturePipelineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        makeTestContextCurrent();
        letSoilUploadTightRows();
    }
};

GLenum uncompressedFormat(int channels) {
    constexpr GLenum kFormats[] = {GL_LUMINANCE, GL_LUMINANCE_ALPHA, GL_RGB, GL_RGBA};
    return kFormats[channels - 1];
}

// The levels of the bound texture read back in the format they were given in,
// rows tightly packed.
std::vector<TextureLevel> readBack(GLuint id, int channels) {
    std::vector<TextureLevel> levels;
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    for (GLint index = 0;; ++index) {
        TextureLevel l;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, index, GL_TEXTURE_WIDTH, &l.width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, index, GL_TEXTURE_HEIGHT, &l.height);
        if (l.width == 0 || l.height == 0) {
            return levels;
        }
        l.bytes.resize(static_cast<std::size_t>(l.width) * l.height * channels);
        glGetTexImage(GL_TEXTURE_2D, index, uncompressedFormat(channels), GL_UNSIGNED_BYTE,
                      l.bytes.data());
        levels.push_back(std::move(l));
    }
}

void expectSameBytes(const std::vector<TextureLevel>& stored,
                     const std::vector<TextureLevel>& prepared) {
    ASSERT_EQ(stored.size(), prepared.size());
    for (std::size_t i = 0; i < stored.size(); ++i) {
        SCOPED_TRACE("mipmap level " + std::to_string(i));
        ASSERT_EQ(stored[i].width, prepared[i].width);
        ASSERT_EQ(stored[i].height, prepared[i].height);
        ASSERT_EQ(stored[i].bytes.size(), prepared[i].bytes.size());
        for (std::size_t k = 0; k < stored[i].bytes.size(); ++k) {
            ASSERT_EQ(+stored[i].bytes[k], +prepared[i].bytes[k]) << "byte " << k;
        }
    }
}

// A driver without S3TC and with textures of at most 256 texels a side.
constexpr TextureCaps kSmallPlainDriver{256, false};

// Every level GL holds is the bytes that were prepared for it, whatever the
// length of a row (1 to 4 channels, sides down to 1), and an image larger
// than the driver takes is reduced to its limit first.
TEST_F(TexturePipelineTest, UncompressedUploadHoldsThePreparedBytesAtEveryLevel) {
    struct Size {
        int width, height;
    };
    const Size sizes[] = {{1, 1}, {2, 2}, {3, 3}, {5, 2}, {37, 2}, {300, 77}, {2, 513}, {1024, 1}};
    std::uint32_t seed = 100;
    for (const Size& size : sizes) {
        for (int channels = 1; channels <= 4; ++channels) {
            SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + "x" +
                         std::to_string(channels));
            const std::vector<unsigned char> pixels =
                picture(size.width, size.height, channels, ++seed);
            const PreparedTexture prepared =
                prepareTexture(pixels.data(), size.width, size.height, channels, kSmallPlainDriver);
            ASSERT_FALSE(prepared.compressed);
            EXPECT_LE(prepared.levels.front().width, kSmallPlainDriver.maxTextureSize);
            EXPECT_LE(prepared.levels.front().height, kSmallPlainDriver.maxTextureSize);
            std::string failure;
            const GLuint id = uploadTexture(prepared, &failure);
            ASSERT_NE(id, 0u) << failure;
            expectSameBytes(readBack(id, channels), prepared.levels);
            glDeleteTextures(1, &id);
        }
    }
}

// Past the driver's limit the power-of-two image is averaged over whole
// blocks down to it, and the mipmaps are made from that: SOIL's own helpers,
// fed the flipped, NTSC-safe image, give the same levels.
TEST_F(TexturePipelineTest, ImageLargerThanTheDriverTakesIsReducedAsSoilsHelpersReduceIt) {
    const int width = 700, height = 300, channels = 3;
    const std::vector<unsigned char> pixels = picture(width, height, channels, 7);
    std::vector<unsigned char> safe(pixels.size());
    const std::size_t row = static_cast<std::size_t>(width) * channels;
    for (int y = 0; y < height; ++y) {
        std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(row * (height - 1 - y)), row,
                    safe.begin() + static_cast<std::ptrdiff_t>(row * y));
    }
    scale_image_RGB_to_NTSC_safe(safe.data(), width, height, channels);
    const int potWidth = 1024, potHeight = 512;
    std::vector<unsigned char> pot(static_cast<std::size_t>(potWidth) * potHeight * channels);
    up_scale_image(safe.data(), width, height, channels, pot.data(), potWidth, potHeight);
    std::vector<TextureLevel> expected(1);
    expected[0] = {256, 256, std::vector<unsigned char>(256 * 256 * channels)};
    mipmap_image(pot.data(), potWidth, potHeight, channels, expected[0].bytes.data(), 4, 2);
    for (int side = 128; side >= 1; side /= 2) {
        TextureLevel level{
            side, side,
            std::vector<unsigned char>(static_cast<std::size_t>(side) * side * channels)};
        const int block = 256 / side;
        mipmap_image(expected[0].bytes.data(), 256, 256, channels, level.bytes.data(), block,
                     block);
        expected.push_back(std::move(level));
    }
    const PreparedTexture prepared =
        prepareTexture(pixels.data(), width, height, channels, kSmallPlainDriver);
    expectSameBytes(prepared.levels, expected);
}

// A texture GL refuses (a level wider than the driver's limit) or that holds
// no texels fails the upload with its reason, and no texture is left bound.
TEST_F(TexturePipelineTest, UploadOfATextureGlWillNotHoldFails) {
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    PreparedTexture tooWide;
    tooWide.channels = 1;
    tooWide.levels.push_back(
        {2 * maxSize, 1, std::vector<unsigned char>(static_cast<std::size_t>(2 * maxSize))});
    PreparedTexture empty;
    empty.channels = 3;
    const struct {
        const PreparedTexture& texture;
        const char* failure;
    } cases[] = {
        {tooWide, "OpenGL refused the texture (error 0x0501)"}, // GL_INVALID_VALUE
        {empty, "The image has no texels"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failure);
        std::string failure;
        EXPECT_EQ(uploadTexture(c.texture, &failure), 0u);
        EXPECT_EQ(failure, c.failure);
        GLint bound = -1;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(bound, 0);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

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
            const GLuint ours = textureFromPixels(pixels.data(), size.width, size.height, channels);
            const GLuint soils = SOIL_create_OGL_texture(pixels.data(), size.width, size.height,
                                                         channels, SOIL_CREATE_NEW_ID, kSoilFlags);
            expectSameLevels(ours, soils);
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
    const GLuint ours = textureFromPixels(pixels.data(), side, side, 1);
    const GLuint soils =
        SOIL_create_OGL_texture(pixels.data(), side, side, 1, SOIL_CREATE_NEW_ID, kSoilFlags);
    expectSameLevels(ours, soils);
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
        const TextureLoadResult ours = loadThroughStages(path);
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
            const GLuint ours =
                textureFromPixels(line.data(), wide ? length : 1, wide ? 1 : length, channels);
            const GLuint soils =
                SOIL_create_OGL_texture(longer.data(), wide ? stretched : 1, wide ? 1 : stretched,
                                        channels, SOIL_CREATE_NEW_ID, kSoilFlags);
            expectSameLevels(ours, soils);
        }
    }
}

TEST_F(TexturePipelineTest, UnreadableFileFailsWithSoilsReason) {
    const TextureLoadResult missing = loadThroughStages(kData + "/no-such-file.png");
    EXPECT_EQ(missing.id, 0u);
    EXPECT_EQ(missing.failure, "Unable to open file");
    const TextureLoadResult text = loadThroughStages(kData + "/not-an-image.txt");
    EXPECT_EQ(text.id, 0u);
    EXPECT_EQ(text.failure, "Image not of any known type, or corrupt");
}

// SOIL fails on these JPEGs without a text of its own, leaving the last one
// it gave: whatever failed before, the reason left behind is not taken for
// theirs, and the second decoder makes their texture.
TEST_F(TexturePipelineTest, FailureWithoutSoilsReasonKeepsNoEarlierReason) {
    for (const char* earlier : {"no-such-file.png", "not-an-image.txt"}) {
        for (const char* file : {"arithmetic-64x48.jpg", "dnl-marker-64x48.jpg"}) {
            SCOPED_TRACE(std::string(earlier) + " then " + file);
            EXPECT_EQ(loadThroughStages(kData + "/" + earlier).id, 0u);
            const TextureLoadResult load = loadThroughStages(kData + "/" + file);
            EXPECT_NE(load.id, 0u);
            EXPECT_EQ(load.failure, "");
        }
    }
}

// The middle stage needs no context: run with none current (as on a worker
// thread), it gives the texture of a load run in place.
TEST_F(TexturePipelineTest, MiddleStageNeedsNoCurrentContext) {
    Display* display = glXGetCurrentDisplay();
    const GLXDrawable drawable = glXGetCurrentDrawable();
    const GLXContext context = glXGetCurrentContext();
    ASSERT_NE(context, nullptr);
    bool ranWithoutContext = false;
    const auto withoutContext = [&](TextureLoadWork& work) {
        glXMakeCurrent(display, None, nullptr);
        ranWithoutContext = glXGetCurrentContext() == nullptr;
        prepareLoad(work);
        glXMakeCurrent(display, drawable, context);
    };
    const std::string path = kData + "/photo-alpha-129x67.png";
    const TextureLoadResult ours = loadThroughStages(path, withoutContext);
    EXPECT_TRUE(ranWithoutContext);
    EXPECT_EQ(ours.failure, "");
    expectSameLevels(ours.id, loadThroughStages(path).id);
}

} // namespace
