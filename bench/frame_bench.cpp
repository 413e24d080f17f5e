// Whole frames, physics and drawing, in a real GL context: a 640 x 480 GLUT
// window drawn as the main window draws its frame (lights, camera, the lit and
// textured cloth, one line per force panel, the ball), the plain physics
// against the fast one, with 0 and 10 wind panels. Needs
// $DISPLAY (Xvfb will do). Prints frames per second of each variant and the
// main thread's CPU time per frame:
//   veldrune-frame-bench [frames]
// or, for one variant in a process of its own (nothing another variant left
// behind weighs on it), with no panel or with `panels` winds and their lines:
// the minimal program the real window is measured against
// (veldrune-panel-bench runs it so):
//   veldrune-frame-bench frames plain|fast [panels]

#include <GL/freeglut.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/camera.h"
#include "physics/cloth.h"
#include "render/scene_draw.h"
#include "render/texture_library.h"
#include "tests/physics/scenario.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kDefaultFrames = 1000;
using scenario::kSettleFrames;
constexpr int kPanelCounts[] = {0, 10};
// A 64 x 64 checkerboard of 8-pixel squares stands in for the cloth's image.
constexpr int kTextureSize = 64;
constexpr int kCheckerSquare = 8;
constexpr const char* kTextureName = "checkerboard";

// The main window's camera at its starting place.
Camera camera;
SceneDrawBuffers drawBuffers;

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
    gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGB, kTextureSize, kTextureSize, GL_RGB, GL_UNSIGNED_BYTE,
                      pixels.data());
    return texture;
}

// One frame in the main window's order; `plain` selects the plain physics.
void frame(Cloth& cloth, bool plain, const std::vector<FrameForce>& forces, const Ball& ball) {
    setUpSceneState();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    camera.apply();
    glEnable(GL_LIGHTING);
    stepCloth(cloth, ball, forces, plain ? StepArithmetic::plain : StepArithmetic::fast);
    drawClothMesh(drawBuffers, cloth, kTextureName);
    {
        ForceLines lines;
        for (const FrameForce& force : forces) {
            lines.add(force.force, true);
        }
    }
    glEnable(GL_LIGHTING);
    drawBall(drawBuffers, ball.centre, ball.radius);
    glutSwapBuffers();
}

// CPU time of the calling thread, in seconds: the main thread's share of a
// frame, without llvmpipe's rasteriser threads.
double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct FrameRate {
    double framesPerSecond;
    // Main-thread CPU time per frame, in milliseconds.
    double mainThreadMs;
};

FrameRate measure(bool plain, int panels, int frames) {
    scenario::SettledCloth settled;
    Cloth& cloth = settled.cloth;
    const Ball ball = scenario::ballAt(kSettleFrames);
    const std::vector<FrameForce> forces = scenario::panelWinds(panels);
    frame(cloth, plain, forces, ball);
    glFinish();
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = threadCpuSeconds();
    for (int i = 0; i < frames; ++i) {
        frame(cloth, plain, forces, ball);
    }
    glFinish();
    const double cpu = threadCpuSeconds() - cpuStart;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return FrameRate{frames / seconds, cpu * 1e3 / frames};
}

} // namespace

int main(int argc, char** argv) {
    glutInit(&argc, argv);
    const int frames = argc > 1 ? std::atoi(argv[1]) : kDefaultFrames;
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGBA | GLUT_ALPHA | GLUT_DEPTH);
    glutInitWindowSize(kWidth, kHeight);
    glutInitWindowPosition(0, 0);
    glutCreateWindow("Veldrune frame benchmark");
    camera.reshape(kWidth, kHeight);
    TextureLibrary::instance().textures[kTextureName] = makeTexture();
    std::printf("Whole frames (physics and drawing), %d frames each, %s path for fast:\n", frames,
                simdPathName(fastestSimdPath()));
    if (argc > 2) {
        const std::string variant = argv[2];
        if (variant != "plain" && variant != "fast") {
            std::fprintf(stderr, "veldrune-frame-bench: the variant is plain or fast\n");
            return 2;
        }
        const int panels = argc > 3 ? std::atoi(argv[3]) : 0;
        const FrameRate rate = measure(variant == "plain", panels, frames);
        std::printf("  %s, %d panels: %7.1f fps; main thread %.3f ms a frame\n", variant.c_str(),
                    panels, rate.framesPerSecond, rate.mainThreadMs);
        return 0;
    }
    for (int panels : kPanelCounts) {
        const FrameRate plain = measure(true, panels, frames);
        const FrameRate fast = measure(false, panels, frames);
        std::printf("  %3d wind panels: plain %7.1f fps, fast %7.1f fps (x%.2f); main thread "
                    "%.3f ms a frame plain, %.3f ms fast\n",
                    panels, plain.framesPerSecond, fast.framesPerSecond,
                    fast.framesPerSecond / plain.framesPerSecond, plain.mainThreadMs,
                    fast.mainThreadMs);
    }
    return 0;
}
