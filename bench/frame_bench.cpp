// Whole frames, physics and drawing, in a real GL context: a 640 x 480 GLUT
// window drawn as the main window draws its frame (lights, camera, the lit and
// textured cloth, one line per force panel, the ball), the plain physics and
// per-corner normals against the fast ones, with 0 and 10 wind panels. Needs
// $DISPLAY (Xvfb will do). Prints frames per second of each variant:
//   veldrune-frame-bench [frames]

#include <GL/freeglut.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "physics/cloth.h"
#include "render/scene_draw.h"
#include "tests/physics/scenario.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kDefaultFrames = 1000;
using scenario::kPanelWind;
using scenario::kSettleFrames;
constexpr int kPanelCounts[] = {0, 10};
// A 64 x 64 checkerboard of 8-pixel squares stands in for the cloth's image.
constexpr int kTextureSize = 64;
constexpr int kCheckerSquare = 8;

GLuint makeTexture() {
    std::vector<unsigned char> pixels(kTextureSize * kTextureSize * 3);
    for (int y = 0; y < kTextureSize; ++y) {
        for (int x = 0; x < kTextureSize; ++x) {
            const bool light = ((x / kCheckerSquare) + (y / kCheckerSquare)) % 2 == 0;
            for (int c = 0; c < 3; ++c) {
                pixels[static_cast<size_t>((y * kTextureSize + x) * 3 + c)] = light ? 220 : 90;
            }
        }
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGB, kTextureSize, kTextureSize, GL_RGB, GL_UNSIGNED_BYTE,
                      pixels.data());
    return texture;
}

void setUpFrame() {
    setUpSceneState();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(0.0, 1.0, 10.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
}

// One frame; `plain` selects the plain physics, and the plain normals through
// triangles that belong to no cloth.
void frame(Cloth& cloth, bool plain, int panels, const scenario::Ball& ball, GLuint texture) {
    setUpFrame();
    cloth.collideWithSphere(ball.radius, ball.centre);
    for (int panel = 0; panel < panels; ++panel) {
        scenario::wind(cloth, plain, panel % 2 == 0 ? kPanelWind : -kPanelWind);
    }
    cloth.applyUniformForce(kGravity);
    scenario::step(cloth, plain);

    glBindTexture(GL_TEXTURE_2D, texture);
    drawClothMesh(cloth);
    for (int panel = 0; panel < panels; ++panel) {
        drawForceIndicator(panel % 2 == 0 ? kPanelWind : -kPanelWind, true);
    }
    glEnable(GL_LIGHTING);
    drawBall(ball.centre, ball.radius);
    glutSwapBuffers();
}

double framesPerSecond(bool plain, int panels, int frames, GLuint texture) {
    scenario::SettledCloth settled;
    Cloth& cloth = settled.cloth;
    if (plain) {
        for (const std::unique_ptr<ClothTriangle>& triangle : cloth.triangles) {
            triangle->owner = nullptr;
        }
    }
    const scenario::Ball ball = scenario::ballAt(kSettleFrames);
    frame(cloth, plain, panels, ball, texture);
    glFinish();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) {
        frame(cloth, plain, panels, ball, texture);
    }
    glFinish();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return frames / seconds;
}

} // namespace

int main(int argc, char** argv) {
    glutInit(&argc, argv);
    const int frames = argc > 1 ? std::atoi(argv[1]) : kDefaultFrames;
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGBA | GLUT_ALPHA | GLUT_DEPTH);
    glutInitWindowSize(kWidth, kHeight);
    glutInitWindowPosition(0, 0);
    glutCreateWindow("Veldrune frame benchmark");
    glViewport(0, 0, kWidth, kHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(30.0, static_cast<double>(kWidth) / kHeight, 0.01, 1000.0);
    const GLuint texture = makeTexture();
    std::printf("Whole frames (physics and drawing), %d frames each, %s path for fast:\n", frames,
                simdPathName(fastestSimdPath()));
    for (int panels : kPanelCounts) {
        const double plain = framesPerSecond(true, panels, frames, texture);
        const double fast = framesPerSecond(false, panels, frames, texture);
        std::printf("  %3d wind panels: plain %7.1f fps, fast %7.1f fps (x%.2f)\n", panels, plain,
                    fast, fast / plain);
    }
    return 0;
}
