#include "ui/texture_loading.h"

#include <SOIL/SOIL.h>
#include <gtest/gtest.h>

#include <string>

#include "render/texture_library.h"
#include "tests/render/gl_test_support.h"
#include "tests/render/stdout_capture.h"
#include "tests/render/texture_levels.h"

namespace {

const std::string kData = VELDRUNE_RENDER_TEST_DATA;

// A load handed to a worker thread while the event thread waits modally
// stores the texture a plain SOIL load makes, under the name.
TEST(TextureLoading, WorkerLoadStoresSoilsTexture) {
    makeTestContextCurrent();
    const std::string path = kData + "/photo-613x457.jpg";
    StdoutCapture capture;
    const GLuint id = loadTextureKeepingWindowsAlive(path, "photo");
    EXPECT_EQ(capture.text(), "");
    EXPECT_EQ(TextureLibrary::instance().textures.at("photo"), id);
    const GLuint soils =
        SOIL_load_OGL_texture(path.c_str(), SOIL_LOAD_AUTO, SOIL_CREATE_NEW_ID,
                              SOIL_FLAG_MIPMAPS | SOIL_FLAG_MULTIPLY_ALPHA | SOIL_FLAG_INVERT_Y |
                                  SOIL_FLAG_COMPRESS_TO_DXT | SOIL_FLAG_NTSC_SAFE_RGB);
    expectSameLevels(id, soils);
}

TEST(TextureLoading, WorkerLoadFailurePrintsSoilsReasonOnce) {
    makeTestContextCurrent();
    StdoutCapture capture;
    const GLuint id = loadTextureKeepingWindowsAlive(kData + "/no-such-file.png", "missing");
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(capture.text(), "SOIL loading error: 'Unable to open file'\n");
    EXPECT_EQ(TextureLibrary::instance().textures.at("missing"), 0u);
}

} // namespace
