#include "render/texture_library.h"

#include <SOIL/SOIL.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gl_test_support.h"
#include "images/image_check.h"
#include "stdout_capture.h"
#include "texture_levels.h"

namespace {

const std::string kData = VELDRUNE_RENDER_TEST_DATA;
const std::string kRedOverBlue = kData + "/red-over-blue.png";
const std::string kGreen6x3 = kData + "/green-6x3.png";
const std::string kMissing = kData + "/no-such-file.png";
const std::string kSamples = VELDRUNE_IMAGE_SAMPLES;

// Level 0 as RGBA bytes, decompressed.
std::vector<unsigned char> topLevelRgba(GLuint id) {
    GLint width = 0, height = 0;
    glBindTexture(GL_TEXTURE_2D, id);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    std::vector<unsigned char> rgba(static_cast<std::size_t>(width) *
                                    static_cast<std::size_t>(height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}

// The texture SOIL alone makes of a file, with the library's flags.
GLuint soilTexture(const std::string& path) {
    return SOIL_load_OGL_texture(path.c_str(), SOIL_LOAD_AUTO, SOIL_CREATE_NEW_ID,
                                 SOIL_FLAG_MIPMAPS | SOIL_FLAG_MULTIPLY_ALPHA | SOIL_FLAG_INVERT_Y |
                                     SOIL_FLAG_COMPRESS_TO_DXT | SOIL_FLAG_NTSC_SAFE_RGB);
}

class TextureLibraryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        makeTestContextCurrent();
        letSoilUploadTightRows();
        glDisable(GL_TEXTURE_2D);
        std::string pattern = ::testing::TempDir() + "texture-library-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern + "/";
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Loads while capturing standard output; returns the id.
    GLuint loadQuietly(const std::string& path, const std::string& name, std::string* printed) {
        StdoutCapture capture;
        const GLuint id = library.load(path, name);
        *printed = capture.text();
        return id;
    }

    TextureLibrary library;
    // This test's own folder, removed after it.
    std::string dir;
};

TEST_F(TextureLibraryTest, LoadCreatesAMipmappedTextureAndLeavesTexturingOff) {
    std::string printed;
    const GLuint id = loadQuietly(kGreen6x3, "green", &printed);
    EXPECT_EQ(printed, "");
    ASSERT_NE(id, 0u);
    EXPECT_EQ(library.textures.at("green"), id);
    EXPECT_TRUE(glIsTexture(id));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));

    // 6x3 is rescaled to power-of-two sides and gets a full mipmap chain.
    glBindTexture(GL_TEXTURE_2D, id);
    GLint width = 0, height = 0, lastWidth = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 3, GL_TEXTURE_WIDTH, &lastWidth);
    EXPECT_EQ(width, 8);
    EXPECT_EQ(height, 4);
    EXPECT_EQ(lastWidth, 1);
}

TEST_F(TextureLibraryTest, RowsAreFlippedSoTheImageTopIsAtTopOfTextureSpace) {
    std::string printed;
    const GLuint id = loadQuietly(kRedOverBlue, "flip", &printed);
    ASSERT_NE(id, 0u);
    glBindTexture(GL_TEXTURE_2D, id);
    std::vector<unsigned char> rgb(8 * 8 * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    // Texture row 0 (t = 0) holds the image's bottom row: blue. The colours are
    // squeezed into the NTSC-safe range, so compare channels, not exact values.
    const unsigned char* bottom = &rgb[0];
    const unsigned char* top = &rgb[7 * 8 * 3];
    EXPECT_GT(bottom[2], 200);
    EXPECT_LT(bottom[0], 40);
    EXPECT_GT(top[0], 200);
    EXPECT_LT(top[2], 40);
}

// Files SOIL reads never reach the second decoder: their textures are
// SOIL's own, level by level and byte by byte.
TEST_F(TextureLibraryTest, FilesSoilReadsGiveSoilsOwnTexels) {
    for (const char* file :
         {"colour.jpg", "grey.jpg", "rgb.png", "rgba.png", "palette.png", "grey.png", "bmp3.bmp",
          "palette.bmp", "truecolour.tga", "rle.psd", "quadrants.png", "quadrants-alpha.png",
          "variant-v4-masks-alpha.bmp"}) {
        SCOPED_TRACE(file);
        const std::string path = kSamples + "/" + file;
        std::string printed;
        const GLuint id = loadQuietly(path, file, &printed);
        ASSERT_NE(id, 0u);
        EXPECT_EQ(printed, "");
        const GLuint plain = soilTexture(path);
        ASSERT_NE(plain, 0u);
        const std::vector<StoredLevel> loaded = readLevels(id);
        EXPECT_FALSE(loaded.empty());
        EXPECT_TRUE(loaded == readLevels(plain));
    }
}

// Each variant SOIL refuses loads through the second decoder and must give
// the texels SOIL makes of the same picture stored as an 8-bit PNG: the
// same size, mipmaps, row order, premultiplied alpha and compression. The
// JPEG is lossy, so it is compared colour by colour within a tolerance.
TEST_F(TextureLibraryTest, VariantsSoilRefusesLoadWithTheColoursOfTheirPicture) {
    struct Case {
        const char* file;
        const char* reference;
        int tolerance; // -1: every stored byte identical
    };
    const Case cases[] = {
        {"variant-16bit.png", "quadrants.png", -1},
        {"variant-16bit-alpha.png", "quadrants-alpha.png", -1},
        {"variant-interlaced.png", "quadrants.png", -1},
        {"variant-2bit.png", "quadrants.png", -1},
        {"variant-4bit.png", "quadrants.png", -1},
        {"variant-1bit.png", "two-colour.png", -1},
        {"variant-red-1bit.png", "red.png", -1},
        {"variant-masks-alpha.bmp", "quadrants-alpha.png", -1},
        {"variant-565.bmp", "quadrants.png", -1},
        {"variant-v5-4bit.bmp", "quadrants.png", -1},
        {"variant-1bit.bmp", "two-colour.png", -1},
        {"variant-progressive.jpg", "quadrants.png", 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string printed;
        const GLuint id = loadQuietly(kSamples + "/" + c.file, c.file, &printed);
        EXPECT_EQ(printed, "");
        ASSERT_NE(id, 0u);
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
        const GLuint reference = soilTexture(kSamples + "/" + c.reference);
        ASSERT_NE(reference, 0u);
        if (c.tolerance < 0) {
            EXPECT_TRUE(readLevels(id) == readLevels(reference));
            continue;
        }
        const std::vector<unsigned char> got = topLevelRgba(id);
        const std::vector<unsigned char> want = topLevelRgba(reference);
        ASSERT_EQ(got.size(), want.size());
        int worst = 0;
        for (std::size_t i = 0; i < got.size(); ++i) {
            worst = std::max(worst, std::abs(int(got[i]) - int(want[i])));
        }
        EXPECT_LE(worst, c.tolerance);
    }
}

// JPEGs SOIL fails on without a reason of its own (its result has no texels):
// arithmetic coding, and a DNL marker after the scan. The second decoder
// reads both, with the colours of the lossless reference.
TEST_F(TextureLibraryTest, JpegsSoilGivesNothingForLoadThroughTheSecondDecoder) {
    const GLuint reference = soilTexture(kData + "/quadrants-64x48.png");
    ASSERT_NE(reference, 0u);
    const std::vector<unsigned char> want = topLevelRgba(reference);
    for (const char* file : {"arithmetic-64x48.jpg", "dnl-marker-64x48.jpg"}) {
        SCOPED_TRACE(file);
        std::string printed;
        const GLuint id = loadQuietly(kData + "/" + file, file, &printed);
        EXPECT_EQ(printed, "");
        ASSERT_NE(id, 0u);
        const std::vector<unsigned char> got = topLevelRgba(id);
        ASSERT_EQ(got.size(), want.size());
        int worst = 0;
        for (std::size_t i = 0; i < got.size(); ++i) {
            worst = std::max(worst, std::abs(int(got[i]) - int(want[i])));
        }
        EXPECT_LE(worst, 12);
    }
}

// The middle stage may run on another thread and the texture is the one a
// load in place makes, for a file SOIL reads and for one only the second
// decoder reads. A load cancelled before its middle stage or after it
// uploads nothing, keeps the entry at 0, leaves texturing off and says so.
TEST_F(TextureLibraryTest, StagesRunOnTwoThreadsAndCancelOnEitherSideUploadsNothing) {
    for (const std::string& path : {kGreen6x3, kSamples + "/variant-progressive.jpg"}) {
        SCOPED_TRACE(path);
        StdoutCapture capture;
        const std::unique_ptr<TextureLoadWork> work = library.startLoad(path, "split");
        std::thread worker([&work] { prepareLoad(*work); });
        worker.join();
        const TextureLoadResult split = library.finishLoad(*work);
        ASSERT_NE(split.id, 0u);
        EXPECT_FALSE(split.cancelled);
        EXPECT_EQ(library.textures.at("split"), split.id);
        expectSameLevels(split.id, library.load(path, "in place"));
        EXPECT_EQ(capture.text(), "");
        library.textures.clear();

        for (const bool beforePreparing : {true, false}) {
            SCOPED_TRACE(beforePreparing ? "cancelled before preparing" : "after preparing");
            StdoutCapture cancelCapture;
            const std::unique_ptr<TextureLoadWork> cancelled = library.startLoad(path, "cancel");
            if (beforePreparing) {
                cancelled->cancel = true;
            }
            prepareLoad(*cancelled);
            cancelled->cancel = true;
            glEnable(GL_TEXTURE_2D);
            const TextureLoadResult result = library.finishLoad(*cancelled);
            EXPECT_TRUE(result.cancelled);
            EXPECT_EQ(result.id, 0u);
            EXPECT_EQ(result.failure, "");
            EXPECT_EQ(library.textures.at("cancel"), 0u);
            EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
            EXPECT_EQ(cancelCapture.text(), "texture load cancelled: '" + path + "'\n");
        }
    }
}

// Run-length BMPs: rows the data leaves out would be transparent, so every
// texel here is opaque and shows its quadrant's colour. The texture's row 0
// is the picture's bottom row (white, blue); NTSC-safe scaling keeps full
// channels above 200 and empty ones below 40.
TEST_F(TextureLibraryTest, RunLengthBmpsLoadWithTheirQuadrants) {
    struct Colour {
        bool r, g, b;
    };
    const Colour bottomLeft{true, true, true}, bottomRight{false, false, true};
    const Colour topLeft{true, false, false}, topRight{false, true, false};
    for (const char* file : {"variant-rle8.bmp", "variant-rle4.bmp"}) {
        SCOPED_TRACE(file);
        std::string printed;
        const GLuint id = loadQuietly(kSamples + "/" + file, file, &printed);
        EXPECT_EQ(printed, "");
        ASSERT_NE(id, 0u);
        const std::vector<unsigned char> rgba = topLevelRgba(id);
        ASSERT_EQ(rgba.size(), 32u * 32u * 4u);
        const auto expectColour = [&](int x, int y, Colour want) {
            const unsigned char* texel = &rgba[(static_cast<std::size_t>(y) * 32 + x) * 4];
            const bool channels[3] = {want.r, want.g, want.b};
            for (int channel = 0; channel < 3; ++channel) {
                if (channels[channel]) {
                    EXPECT_GT(texel[channel], 200) << x << "," << y << " channel " << channel;
                } else {
                    EXPECT_LT(texel[channel], 40) << x << "," << y << " channel " << channel;
                }
            }
            EXPECT_EQ(texel[3], 255) << x << "," << y;
        };
        expectColour(8, 8, bottomLeft);
        expectColour(24, 8, bottomRight);
        expectColour(8, 24, topLeft);
        expectColour(24, 24, topRight);
    }
}

// A file the second decoder refuses too: one line, with a reason in words.
TEST_F(TextureLibraryTest, FileBothDecodersRefusePrintsOneLineWithItsReason) {
    const auto cut = [&](const char* file, std::size_t keep) {
        std::ifstream in(kSamples + "/" + file, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string path = dir + "cut-" + file;
        std::ofstream(path, std::ios::binary) << bytes.substr(0, keep);
        return path;
    };
    struct Case {
        std::string path;
        std::string reason;
    };
    const Case cases[] = {
        {cut("variant-progressive.jpg", 400), "truncated JPEG data"},
        // Cut BMPs are refused by the image check before either decoder runs.
        {cut("variant-masks-alpha.bmp", 2000), "truncated BMP data: 2000 bytes for 32 x 32"},
        {cut("variant-1bit.bmp", 100), "truncated BMP data: 100 bytes for 32 x 32"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string printed;
        EXPECT_EQ(loadQuietly(c.path, c.path, &printed), 0u);
        EXPECT_EQ(printed, "SOIL loading error: '" + c.reason + "'\n");
        EXPECT_EQ(library.textures.at(c.path), 0u);
    }
}

// A FIFO or a device is never read (reading either may block or never end).
TEST_F(TextureLibraryTest, FailedLoadPrintsOneLineAndKeepsTheEntryAtZero) {
    struct Case {
        std::string path;
        std::string line;
    };
    const std::string fifo = dir + "fifo.png";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const Case cases[] = {
        {fifo, "SOIL loading error: 'not a regular file'\n"},
        {"/dev/zero", "SOIL loading error: 'not a regular file'\n"},
        {kMissing, "SOIL loading error: 'Unable to open file'\n"},
        {kData + "/not-an-image.txt",
         "SOIL loading error: 'Image not of any known type, or corrupt'\n"},
        {kData, "SOIL loading error: 'Image not of any known type, or corrupt'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // A failure leaves texturing off, as a success does.
        glEnable(GL_TEXTURE_2D);
        std::string printed;
        EXPECT_EQ(loadQuietly(c.path, c.path, &printed), 0u);
        EXPECT_EQ(printed, c.line);
        ASSERT_TRUE(library.contains(c.path));
        EXPECT_EQ(library.textures.at(c.path), 0u);
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    }
}

// A DDS header claiming 32768 x 32768 DXT1 pixels overflows the decoder's
// buffer arithmetic; the file is refused before it is decoded, and the
// reason takes the place of the decoder's text in the one error line.
TEST_F(TextureLibraryTest, ImageThatWouldCrashTheDecoderIsRefusedWithItsReason) {
    const std::string path = dir + "huge.dds";
    {
        std::vector<std::uint32_t> header(32, 0);
        header[0] = 0x20534444;  // "DDS "
        header[1] = 124;         // header size
        header[2] = 0x1007;      // caps, height, width, pixel format
        header[3] = 32768;       // height
        header[4] = 32768;       // width
        header[19] = 32;         // pixel format size
        header[20] = 0x4;        // FourCC follows
        header[21] = 0x31545844; // "DXT1"
        header[27] = 0x1000;     // texture
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(header.data()), 128);
        out << std::string(1024, '\0');
    }
    const std::string reason = imageFileRejection(path);
    ASSERT_FALSE(reason.empty());

    std::string printed;
    EXPECT_EQ(loadQuietly(path, "huge", &printed), 0u);
    EXPECT_EQ(printed, "SOIL loading error: '" + reason + "'\n");
    EXPECT_EQ(library.textures.at("huge"), 0u);
}

TEST_F(TextureLibraryTest, LoadedNameIsNeverReadAgain) {
    std::string printed;
    const GLuint id = loadQuietly(kRedOverBlue, "carpet", &printed);
    ASSERT_NE(id, 0u);

    // Neither another image nor a missing file is opened under a loaded name,
    // and no GL call is made (texturing stays as it was).
    for (const std::string& other : {kGreen6x3, kMissing}) {
        glDisable(GL_TEXTURE_2D);
        EXPECT_EQ(loadQuietly(other, "carpet", &printed), id);
        EXPECT_EQ(printed, "");
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    }
    EXPECT_EQ(library.textures.size(), 1u);
}

TEST_F(TextureLibraryTest, FailedNameIsLoadedOnRetry) {
    std::string printed;
    EXPECT_EQ(loadQuietly(kMissing, "retry", &printed), 0u);
    EXPECT_EQ(printed, "SOIL loading error: 'Unable to open file'\n");
    const GLuint id = loadQuietly(kGreen6x3, "retry", &printed);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(printed, "");
    EXPECT_EQ(library.textures.at("retry"), id);
}

TEST_F(TextureLibraryTest, NamesAreExactAndContainsNeverInserts) {
    EXPECT_FALSE(library.contains("Carpet"));
    EXPECT_TRUE(library.textures.empty());

    std::string printed;
    const GLuint upper = loadQuietly(kGreen6x3, "Carpet", &printed);
    ASSERT_NE(upper, 0u);
    EXPECT_FALSE(library.contains("carpet"));
    EXPECT_FALSE(library.contains("Carpet "));
    EXPECT_EQ(library.textures.size(), 1u);

    const GLuint lower = loadQuietly(kRedOverBlue, "carpet", &printed);
    EXPECT_NE(lower, 0u);
    EXPECT_NE(lower, upper);
    EXPECT_EQ(library.textures.size(), 2u);
}

TEST_F(TextureLibraryTest, BindSetsTheTexturingParameters) {
    std::string printed;
    const GLuint id = loadQuietly(kGreen6x3, "green", &printed);
    ASSERT_NE(id, 0u);
    glBindTexture(GL_TEXTURE_2D, 0);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);

    library.bind("green");
    GLint bound = 0, env = 0, minFilter = 0, magFilter = 0, wrapS = 0, wrapT = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
    EXPECT_EQ(static_cast<GLuint>(bound), id);
    EXPECT_EQ(env, GL_MODULATE);
    EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(magFilter, GL_LINEAR);
    EXPECT_EQ(wrapS, GL_CLAMP);
    EXPECT_EQ(wrapT, GL_CLAMP);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

TEST_F(TextureLibraryTest, BindOfAnUnknownNameBindsZeroAndCreatesTheEntry) {
    std::string printed;
    const GLuint id = loadQuietly(kGreen6x3, "green", &printed);
    glBindTexture(GL_TEXTURE_2D, id);

    library.bind("never-loaded");
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);
    ASSERT_TRUE(library.contains("never-loaded"));
    EXPECT_EQ(library.textures.at("never-loaded"), 0u);
}

} // namespace
