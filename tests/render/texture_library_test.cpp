#include "render/texture_library.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "gl_test_support.h"
#include "render/image_check.h"
#include "stdout_capture.h"

namespace {

const std::string kData = VELDRUNE_RENDER_TEST_DATA;
const std::string kRedOverBlue = kData + "/red-over-blue.png";
const std::string kGreen6x3 = kData + "/green-6x3.png";
const std::string kMissing = kData + "/no-such-file.png";

class TextureLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        makeTestContextCurrent();
        glDisable(GL_TEXTURE_2D);
    }

    // Loads while capturing standard output; returns the id.
    GLuint loadQuietly(const std::string& path, const std::string& name, std::string* printed) {
        StdoutCapture capture;
        const GLuint id = library.load(path, name);
        *printed = capture.text();
        return id;
    }

    TextureLibrary library;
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

TEST_F(TextureLibraryTest, FailedLoadPrintsOneLineAndKeepsTheEntryAtZero) {
    struct Case {
        std::string path;
        std::string line;
    };
    const Case cases[] = {
        {kMissing, "SOIL loading error: 'Unable to open file'\n"},
        {kData + "/not-an-image.txt", "SOIL loading error: 'Image not of any known type, or corrupt'\n"},
        {kData, "SOIL loading error: 'Image not of any known type, or corrupt'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string printed;
        EXPECT_EQ(loadQuietly(c.path, c.path, &printed), 0u);
        EXPECT_EQ(printed, c.line);
        ASSERT_TRUE(library.contains(c.path));
        EXPECT_EQ(library.textures.at(c.path), 0u);
    }
}

// A DDS header claiming 32768 x 32768 DXT1 pixels overflows the decoder's
// buffer arithmetic; the file is refused before it is decoded, and the
// reason takes the place of the decoder's text in the one error line.
TEST_F(TextureLibraryTest, ImageThatWouldCrashTheDecoderIsRefusedWithItsReason) {
    const std::string path = ::testing::TempDir() + "huge.dds";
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
    std::remove(path.c_str());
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

TEST(TextureLibraryInstance, IsOneObjectForTheProcess) {
    TextureLibrary& first = TextureLibrary::instance();
    first.textures["marker"] = 0;
    EXPECT_EQ(&TextureLibrary::instance(), &first);
    EXPECT_TRUE(TextureLibrary::instance().contains("marker"));
}

} // namespace
