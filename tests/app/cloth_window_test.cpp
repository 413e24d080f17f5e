#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "../render/stdout_capture.h"
#include "app_test_support.h"
#include "physics/constants.h"
#include "render/texture_library.h"
#include "tests/physics/scenario.h"

namespace {

const std::string kImage = std::string(VELDRUNE_RENDER_TEST_DATA) + "/green-6x3.png";

// Gives the window's first cloth a name the library holds with id 0, so
// that frames draw it untextured without trying to load anything.
void drawUntextured(ClothWindow& window) {
    TextureLibrary::instance().textures["untextured"] = 0;
    window.cloths.front()->setTexture("untextured", "");
}

// One frame's physics for one cloth when there are no force panels.
void referenceStep(Cloth& cloth, float radius, const Vec3& centre) {
    stepCloth(cloth, Ball{radius, centre}, {});
}

Rgb backBufferPixel(int x, int y) {
    unsigned char px[4] = {};
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    return {px[0], px[1], px[2]};
}

// Window pixel of a scene point under the matrices the frame left current.
Rgb pixelAt(const Vec3& point) {
    const WindowPoint w = projectToWindow(point);
    return backBufferPixel(w.x, w.y);
}

bool isClearColour(const Rgb& c) {
    // (0.2, 0.2, 0.4) in 8 bits.
    return std::abs(c.r - 51) <= 1 && std::abs(c.g - 51) <= 1 && std::abs(c.b - 102) <= 1;
}

bool isYellow(const Rgb& c) {
    return c.r > 60 && std::abs(c.r - c.g) <= 8 && c.b < c.r / 3;
}

// Every cloth of the window takes one frame's physics (its order is
// FrameStep's) with the window's ball at each paint: two cloths, stepped
// alongside by hand, stay identical to the bit; the ball moves halfway
// through and both the collision and the reference see the move at the next
// frame.
TEST(ClothWindowFrame, StepsEveryClothOnceAPaintWithTheCurrentBall) {
    auto window = makeMainWindow();
    drawUntextured(*window);
    window->cloths.push_back(new Cloth(6.0f, 4.0f, 0.05f));
    window->cloths.back()->setTexture("untextured", "");
    scenario::DefaultCloth firstCloth;
    Cloth& first = firstCloth.cloth;
    Cloth second(6.0f, 4.0f, 0.05f);
    scenario::DefaultCloth untouchedCloth;
    Cloth& untouched = untouchedCloth.cloth;

    window->ballRadius = 2.5f;
    window->ballCentre = Vec3(5.0f, -3.0f, 4.0f);
    for (int frame = 0; frame < 150; ++frame) {
        if (frame == 75) {
            window->ballRadius = 3.0f;
            window->ballCentre = Vec3(3.0f, -5.0f, 2.0f);
        }
        window->paintFrame();
        referenceStep(first, window->ballRadius, window->ballCentre);
        referenceStep(second, window->ballRadius, window->ballCentre);
        // Out of the ball's reach: shows that the ball did touch the cloth.
        referenceStep(untouched, 1.0f, Vec3(0.0f, 100.0f, 0.0f));
    }
    EXPECT_TRUE(sameBits(*window->cloths[0], first));
    EXPECT_TRUE(sameBits(*window->cloths[1], second));
    EXPECT_FALSE(sameBits(first, untouched));
}

TEST(ClothWindowFrame, ClearColourAroundABallThatFollowsItsCentre) {
    auto window = makeMainWindow();
    drawUntextured(*window);
    window->paintFrame();
    // The flat sheet, still at y = 0, covers the bottom of the view.
    for (const auto& [x, y] : {std::pair{0, 479}, {320, 479}, {639, 479}}) {
        EXPECT_TRUE(isClearColour(backBufferPixel(x, y))) << x << "," << y;
    }
    const Vec3 start = window->ballCentre;
    EXPECT_TRUE(isYellow(pixelAt(start)));

    window->ballCentre = Vec3(-2.0f, 2.0f, 0.0f);
    window->paintFrame();
    EXPECT_TRUE(isYellow(pixelAt(window->ballCentre)));
    EXPECT_TRUE(isClearColour(pixelAt(start)));
}

// Drawn last, the ball still hides behind the cloth: seen from above, a ball
// under the flat sheet is covered by it.
TEST(ClothWindowFrame, ClothInFrontHidesTheBall) {
    auto window = makeMainWindow();
    drawUntextured(*window);
    // The sight line through the ball's centre meets the sheet at (0.5, 0, 5).
    window->ballRadius = 0.5f;
    window->ballCentre = Vec3(1.0f, -1.0f, 0.0f);
    window->paintFrame();
    const Rgb c = pixelAt(window->ballCentre);
    EXPECT_FALSE(isYellow(c));
    EXPECT_FALSE(isClearColour(c));
    EXPECT_GT(c.b, c.r / 2);
}

// Without any input, every turn of the event loop paints one more frame:
// each frame asks for the next. Counted by matching the cloth against a
// reference stepped once per frame.
TEST(ClothWindowFrame, FramesKeepComingWithoutInput) {
    auto window = makeMainWindow();
    drawUntextured(*window);
    constexpr int kTurns = 20;
    for (int turn = 0; turn < kTurns; ++turn) {
        glutMainLoopEvent();
    }
    scenario::DefaultCloth referenceCloth;
    Cloth& reference = referenceCloth.cloth;
    int frames = 0;
    while (frames <= kTurns && !sameBits(reference, *window->cloths.front())) {
        referenceStep(reference, window->ballRadius, window->ballCentre);
        ++frames;
    }
    EXPECT_GE(frames, kTurns - 2);
    EXPECT_LE(frames, kTurns);
}

TEST(ClothWindowTextures, MissingImageIsReportedOnceAndTheClothDrawnUntextured) {
    auto window = makeMainWindow();
    Cloth& cloth = *window->cloths.front();
    cloth.setTexture("missing-once", "/nonexistent/missing-once.jpg");
    StdoutCapture capture;
    testing::internal::CaptureStderr();
    for (int frame = 0; frame < 3; ++frame) {
        window->paintFrame();
        GLint bound = -1;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(bound, 0);
    }
    EXPECT_EQ(capture.text(), "SOIL loading error: 'Unable to open file'\n");
    // The file's name on a line of its own; the menu lists no texture.
    EXPECT_EQ(
        testing::internal::GetCapturedStderr(),
        "veldrune: no texture could be loaded from the file\n/nonexistent/missing-once.jpg\n");
    EXPECT_EQ(window->texturePopup->numItems(), 0);

    // The drawing never retries the name, but a direct load (as the palette's
    // "Load Texture" does) may fill it, and the next frame binds it.
    const GLuint id = TextureLibrary::instance().load(kImage, "missing-once");
    ASSERT_NE(id, 0u);
    window->paintFrame();
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), id);
}

TEST(ClothWindowTextures, NameInTheLibraryIsBoundWithoutLookingAtThePath) {
    auto window = makeMainWindow();
    const GLuint id = TextureLibrary::instance().load(kImage, "by-name");
    ASSERT_NE(id, 0u);
    Cloth& cloth = *window->cloths.front();
    for (const char* path : {"", "/nonexistent/other.jpg"}) {
        SCOPED_TRACE(path);
        cloth.setTexture("by-name", path);
        StdoutCapture capture;
        window->paintFrame();
        EXPECT_EQ(capture.text(), "");
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(static_cast<GLuint>(bound), id);
    }
}

TEST(ClothWindowTextures, DefaultTextureComesFromTheWorkingDirectory) {
    ASSERT_EQ(chdir(VELDRUNE_ASSETS_DIR), 0);
    auto window = makeMainWindow();
    StdoutCapture capture;
    window->paintFrame();
    EXPECT_EQ(capture.text(), "");
    const TextureLibrary& library = TextureLibrary::instance();
    ASSERT_TRUE(library.contains("20-carpet-texture.jpg"));
    const GLuint id = library.textures.at("20-carpet-texture.jpg");
    EXPECT_NE(id, 0u);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), id);
    // Loaded, the default texture is the menu's first item and its current one.
    EXPECT_EQ(window->texturePopup->items(), std::vector<std::string>{"20-carpet-texture.jpg"});
    EXPECT_EQ(window->texturePopup->currentItem(), 0);
}

} // namespace
