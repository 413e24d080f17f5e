#include "ui/texture_loading.h"

#include <SOIL/SOIL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "render/texture_library.h"
#include "tests/render/gl_test_support.h"
#include "tests/render/stdout_capture.h"
#include "tests/render/texture_levels.h"
#include "ui/progress_window.h"

namespace {

const std::string kData = VELDRUNE_RENDER_TEST_DATA;

// Polls as the event loop does until the load ends (a bound, not a timed
// check).
TextureLoadResult finished(glow::Pending<TextureLoadResult>& load) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        if (std::optional<TextureLoadResult> result = load.poll()) {
            return *result;
        }
        if (std::chrono::steady_clock::now() > limit) {
            ADD_FAILURE() << "the load never ended";
            return {};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// A load whose decoding runs on the worker stores the texture a plain SOIL
// load makes, under the name.
TEST(TextureLoading, WorkerLoadStoresSoilsTexture) {
    makeTestContextCurrent();
    const std::string path = kData + "/photo-613x457.jpg";
    StdoutCapture capture;
    const TextureLoadResult result = finished(*startTextureLoad(path, "photo"));
    EXPECT_EQ(capture.text(), "");
    EXPECT_EQ(TextureLibrary::instance().textures.at("photo"), result.id);
    const GLuint soils =
        SOIL_load_OGL_texture(path.c_str(), SOIL_LOAD_AUTO, SOIL_CREATE_NEW_ID,
                              SOIL_FLAG_MIPMAPS | SOIL_FLAG_MULTIPLY_ALPHA | SOIL_FLAG_INVERT_Y |
                                  SOIL_FLAG_COMPRESS_TO_DXT | SOIL_FLAG_NTSC_SAFE_RGB);
    expectSameLevels(result.id, soils);
}

TEST(TextureLoading, WorkerLoadFailurePrintsSoilsReasonOnce) {
    makeTestContextCurrent();
    StdoutCapture capture;
    const TextureLoadResult result =
        finished(*startTextureLoad(kData + "/no-such-file.png", "missing"));
    EXPECT_EQ(result.id, 0u);
    EXPECT_EQ(result.failure, "Unable to open file");
    EXPECT_EQ(capture.text(), "SOIL loading error: 'Unable to open file'\n");
    EXPECT_EQ(TextureLibrary::instance().textures.at("missing"), 0u);
}

// Destroyed at once, while the worker decodes: the worker is joined, nothing
// is uploaded, and the load says it was cancelled.
TEST(TextureLoading, LoadEndedEarlyIsCancelled) {
    makeTestContextCurrent();
    const std::string path = kData + "/photo-613x457.jpg";
    StdoutCapture capture;
    startTextureLoad(path, "ended early").reset();
    EXPECT_EQ(capture.text(), "texture load cancelled: '" + path + "'\n");
    EXPECT_EQ(TextureLibrary::instance().textures.at("ended early"), 0u);
}

// zenity reads the progress text as markup after undoing backslash escapes:
// a file name shows as it is, without its folder.
TEST(TextureLoading, ProgressTextShowsTheFileNameAsItIs) {
    const struct {
        const char* path;
        const char* text;
    } cases[] = {
        {"/pics/cloth.png", "Loading cloth.png"},
        {"plain", "Loading plain"},
        {"/a&b/<b>x&amp;.png", "Loading &lt;b&gt;x&amp;amp;.png"},
        {"/d/back\\nslash.png", "Loading back\\\\nslash.png"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(zenityProgressText(c.path), c.text) << c.path;
    }
}

} // namespace
