// The cloth drawn from arrays and the ball replayed from a recorded list
// against the calls they replace (three per cloth corner between glBegin and
// glEnd, and GLUT's sphere built afresh): every pixel of the main window's
// frame, over hundreds of frames of the textured cloth falling onto the moving,
// growing ball in a wind and a uniform force, with force lines drawn.

#include <GL/freeglut.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/camera.h"
#include "app_test_support.h"
#include "physics/cloth_triangle.h"
#include "render/scene_draw.h"
#include "render/texture_library.h"
#include "tests/physics/scenario.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kFrames = 450;
constexpr const char* kTextureName = "carpet";
// Force lines long enough to show: they are lit with the normal the cloth's
// last corner left current.
const Vec3 kWindLine(8.0f, 2.0f, 6.0f);
const Vec3 kUniformLine(5.0f, -6.0f, -3.0f);

void drawClothCornerByCorner(const Cloth& cloth, const std::string& textureName) {
    glDisable(GL_COLOR_MATERIAL);
    glEnable(GL_TEXTURE_2D);
    glColor3f(1.0f, 1.0f, 1.0f);
    TextureLibrary::instance().bind(textureName);
    glBegin(GL_TRIANGLES);
    for (const auto& triangle : cloth.triangles) {
        triangle->emit();
    }
    glEnd();
    glDisable(GL_TEXTURE_2D);
}

void drawBallAfresh(const Vec3& centre, float radius) {
    glPushMatrix();
    glColor3f(1.0f, 1.0f, 0.0f);
    glEnable(GL_COLOR_MATERIAL);
    glDisable(GL_TEXTURE_2D);
    glTranslatef(centre.x, centre.y, centre.z);
    glutSolidSphere(static_cast<double>(radius), 20, 20);
    glColor3f(1.0f, 1.0f, 1.0f);
    glPopMatrix();
}

// One main-window frame of the cloth as it is, in the window's order, from
// the state the previous frame carried; returns the back buffer's pixels.
std::vector<std::uint8_t> drawFrame(const Camera& camera, CarriedSceneState& carried,
                                    SceneDrawBuffers& buffers, const Cloth& cloth, int frame,
                                    bool arrays) {
    camera.applyProjection();
    restoreSceneState(carried);
    setUpSceneState();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    camera.apply();
    glEnable(GL_LIGHTING);
    if (arrays) {
        drawClothMesh(buffers, cloth, kTextureName);
    } else {
        drawClothCornerByCorner(cloth, kTextureName);
    }
    drawForceIndicator(kWindLine, true);
    drawForceIndicator(kUniformLine, frame >= 200 && frame < 450);
    glEnable(GL_LIGHTING);
    const scenario::Ball ball = scenario::ballAt(frame);
    if (arrays) {
        drawBall(buffers, ball.centre, ball.radius);
    } else {
        drawBallAfresh(ball.centre, ball.radius);
    }
    keepSceneState(carried);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kWidth * kHeight * 4));
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// How the cloth of a case is altered before its frames.
enum class Mesh {
    // As the main window has it: its particles' corners agree, so the arrays
    // share one vertex per particle.
    AsBuilt,
    // Triangles that belong to no cloth: the plain normals, still shared.
    PlainNormals,
    // One corner's texture coordinate differs from its particle's other
    // corners: only a vertex per corner draws what the calls draw.
    CornersDisagree,
};

struct PixelCase {
    const char* name;
    Mesh mesh;
    int frames;
};

// The case's name in test listings, in place of its bytes.
void PrintTo(const PixelCase& c, std::ostream* out) {
    *out << c.name;
}

class ScenePixels : public ::testing::TestWithParam<PixelCase> {};

TEST_P(ScenePixels, ArraysAndRecordedBallDrawEveryPixelAsBefore) {
    const PixelCase& c = GetParam();
    auto window = makeMainWindow();
    ASSERT_NE(
        TextureLibrary::instance().load(VELDRUNE_ASSETS_DIR "/20-carpet-texture.jpg", kTextureName),
        0u);
    // Moved back and turned so that the whole cloth and the ball's path show.
    Camera camera;
    camera.eye = Vec3(7.0f, 2.0f, 40.0f);
    camera.target = Vec3(7.0f, -4.0f, 3.0f);
    camera.yaw = 20.0f;
    camera.reshape(kWidth, kHeight);
    scenario::DefaultCloth fixture;
    Cloth& cloth = fixture.cloth;
    if (c.mesh == Mesh::PlainNormals) {
        for (const auto& triangle : cloth.triangles) {
            triangle->owner = nullptr;
        }
    } else if (c.mesh == Mesh::CornersDisagree) {
        // Near the middle of the sheet, well inside the picture.
        cloth.triangles[cloth.triangles.size() / 2]->texCoords[0][0] += 0.25f;
    }
    CarriedSceneState before;
    CarriedSceneState after;
    SceneDrawBuffers buffers;
    int framesWithBall = 0;
    for (int frame = 0; frame < c.frames; ++frame) {
        scenario::prepareFrame(cloth, frame);
        cloth.step();
        const std::vector<std::uint8_t> expected =
            drawFrame(camera, before, buffers, cloth, frame, false);
        const std::vector<std::uint8_t> actual =
            drawFrame(camera, after, buffers, cloth, frame, true);
        ASSERT_TRUE(expected == actual) << "frame " << frame;
        glutSwapBuffers();
        // The check is only as strong as what the frames show: count those
        // with the ball's yellow in them.
        for (std::size_t i = 0; i < actual.size(); i += 4) {
            if (actual[i] > 200 && actual[i + 1] > 200 && actual[i + 2] < 80) {
                ++framesWithBall;
                break;
            }
        }
    }
    EXPECT_GT(framesWithBall, c.frames / 2);
}

// The ball reaches the cloth from frame 150 on; the other meshes are checked
// while it does.
INSTANTIATE_TEST_SUITE_P(
    Meshes, ScenePixels,
    ::testing::Values(PixelCase{"AsBuilt", Mesh::AsBuilt, kFrames},
                      PixelCase{"PlainNormals", Mesh::PlainNormals, 250},
                      PixelCase{"CornersDisagree", Mesh::CornersDisagree, 250}),
    [](const ::testing::TestParamInfo<PixelCase>& param) { return std::string(param.param.name); });

} // namespace
