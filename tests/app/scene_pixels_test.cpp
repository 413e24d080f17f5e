// The cloth drawn from its emitted vertex batch, the force lines in one batch
// and the ball replayed from a recorded list against the calls they replace
// (three per cloth corner between glBegin and glEnd, each line with its own
// state changes, GLUT's sphere built afresh): every pixel of the main window's
// frame, over hundreds of frames of the textured cloth falling onto the moving,
// growing ball in a wind and a uniform force, with red and grey force lines
// (in some frames more than one array draw of them).

#include <GL/freeglut.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/camera.h"
#include "app_test_support.h"
#include "render/scene_draw.h"
#include "render/texture_library.h"
#include "tests/physics/scenario.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kFrames = 450;
constexpr const char* kTextureName = "carpet";

// Force lines long enough to show, lit with the normal the cloth's last corner
// left current. They share the origin, and some overlap along their length:
// where two lines meet at one depth the later one shows, so the pixels also
// show the order they were drawn in. The flag says from which frame on a line
// is enabled (red); before it, it is grey.
struct Line {
    Vec3 force;
    int enabledFrom;
};
const Line kLines[] = {
    {Vec3(8.0f, 2.0f, 6.0f), 0},
    // Half of the first, grey after red until frame 200.
    {Vec3(4.0f, 1.0f, 3.0f), 200},
    {Vec3(5.0f, -6.0f, -3.0f), 100},
    // The whole of the one before, red over grey until frame 100.
    {Vec3(5.0f, -6.0f, -3.0f), 0},
    {Vec3(-2.0f, 7.0f, 1.0f), kFrames},
};

// Every other frame the lines are drawn many times over, turning and in
// changing colours, more than one array draw holds.
constexpr int kManyLinesRepeats =
    2 * ForceLines::kBatchLines / static_cast<int>(std::size(kLines)) + 1;

// The lines of a frame: the force, and whether it is enabled.
std::vector<std::pair<Vec3, bool>> linesOf(int frame) {
    std::vector<std::pair<Vec3, bool>> lines;
    const int repeats = frame % 2 == 0 ? 1 : kManyLinesRepeats;
    for (int r = 0; r < repeats; ++r) {
        const float turn = static_cast<float>(r) * 0.05f;
        for (const Line& line : kLines) {
            const bool enabled = repeats == 1 ? frame >= line.enabledFrom : (r + frame) % 3 == 0;
            lines.emplace_back(line.force + Vec3(turn, -turn, 0.5f * turn), enabled);
        }
    }
    return lines;
}

// Per corner: texture coordinate, the normalized mean of the face normals
// around its particle, the position.
void drawClothCornerByCorner(const Cloth& cloth, const std::string& textureName) {
    glDisable(GL_COLOR_MATERIAL);
    glEnable(GL_TEXTURE_2D);
    glColor3f(1.0f, 1.0f, 1.0f);
    TextureLibrary::instance().bind(textureName);
    glBegin(GL_TRIANGLES);
    for (const auto& triangle : cloth.triangles) {
        for (int k = 0; k < 3; ++k) {
            const Particle& corner = *triangle->corners[k];
            const Vec3 normal = Vec3::normalized(corner.averagedNormal());
            glTexCoord2fv(triangle->texCoords[k]);
            glNormal3fv(&normal.x);
            glVertex3fv(&corner.position.x);
        }
    }
    glEnd();
    glDisable(GL_TEXTURE_2D);
}

// Each line on its own, with its own state changes around it.
void drawLineOnItsOwn(const Vec3& force, bool enabled) {
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_COLOR_MATERIAL);
    if (enabled) {
        glColor3f(1.0f, 0.0f, 0.0f);
    } else {
        glColor3f(0.5f, 0.5f, 0.5f);
    }
    glBegin(GL_LINES);
    glVertex3f(0.0f, 0.0f, 0.0f);
    glVertex3f(force.x, force.y, force.z);
    glEnd();
    glColor3f(1.0f, 1.0f, 1.0f);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_COLOR_MATERIAL);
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
// `batched`: the window's own drawing; otherwise the calls it stands for.
std::vector<std::uint8_t> drawFrame(const Camera& camera, CarriedSceneState& carried,
                                    SceneDrawBuffers& buffers, const Cloth& cloth, int frame,
                                    bool batched) {
    camera.applyProjection();
    restoreSceneState(carried);
    setUpSceneState();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    camera.apply();
    glEnable(GL_LIGHTING);
    if (batched) {
        drawClothMesh(buffers, cloth, kTextureName);
        ForceLines lines;
        for (const auto& [force, enabled] : linesOf(frame)) {
            lines.add(force, enabled);
        }
    } else {
        drawClothCornerByCorner(cloth, kTextureName);
        for (const auto& [force, enabled] : linesOf(frame)) {
            drawLineOnItsOwn(force, enabled);
        }
    }
    glEnable(GL_LIGHTING);
    const Ball ball = scenario::ballAt(frame);
    if (batched) {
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

// The cloth drawn as one batch of emitted triangles, the force lines as one
// batch and the ball replayed from its list give every pixel of the calls
// they stand for, frame after frame, from either's carried state.
TEST(ScenePixels, BatchesAndRecordedBallDrawEveryPixelAsTheCallsTheyReplace) {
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
    CarriedSceneState before;
    CarriedSceneState after;
    SceneDrawBuffers buffers;
    int framesWithBall = 0;
    for (int frame = 0; frame < kFrames; ++frame) {
        scenario::runFrame(cloth, frame);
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
    EXPECT_GT(framesWithBall, kFrames / 2);
}

} // namespace
