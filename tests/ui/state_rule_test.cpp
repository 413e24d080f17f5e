// Every window draws with one GL context, so the main window must set all the
// state its picture depends on. Here another window breaks every habit: at
// each paint it changes matrices, material, enables, texture environment,
// bound texture and pixel store, and leaves them so. The main window's
// frames must be, bit for bit, those of a frame cycle that has the context to
// itself and sets nothing again (the plain order of the frame, where what one
// frame leaves is simply there at the next).
#include <GL/freeglut.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "render/texture_library.h"
#include "ui_fixture.h"

namespace {

using Frame = std::vector<std::uint8_t>;

// Runs the event loop until `done`, for at most ten seconds (a new window
// paints once the X server has mapped it).
void turnsUntil(const std::function<bool()>& done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < limit) {
        glutMainLoopEvent();
    }
}

// Paints at every turn of the event loop and leaves the shared context as
// unlike a new one as it can. Placed beside the main window, so that it is
// mapped and paints.
class DirtyWindow : public glow::GlowWindow {
  public:
    DirtyWindow()
        : glow::GlowWindow("State Left Dirty", kX, kY, kSide, kSide,
                           GLUT_DOUBLE | GLUT_RGBA | GLUT_ALPHA | GLUT_DEPTH, 0) {
        const glow::ScopedCurrentWindow current(*this);
        glGenTextures(1, &texture_);
        glBindTexture(GL_TEXTURE_2D, texture_);
        const GLubyte magenta[4] = {255, 0, 255, 255};
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, magenta);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    }

  protected:
    void onEndPaint() override {
        glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        leaveMatrices();
        leaveMaterial();
        leaveEnables();
        leaveTexturing();
        leavePixelStore();
        refresh();
    }

  private:
    static constexpr int kX = 700;
    static constexpr int kY = 0;
    static constexpr int kSide = 64;

    static void leaveMatrices() {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-3.0, 5.0, -2.0, 7.0, -10.0, 10.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glRotatef(37.0f, 1.0f, 2.0f, 3.0f);
        glTranslatef(0.5f, -0.25f, 2.0f);
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        glScalef(3.0f, 0.5f, 1.0f);
        glTranslatef(0.3f, 0.1f, 0.0f);
        // Left current.
        glMatrixMode(GL_TEXTURE);
    }

    static void leaveMaterial() {
        const GLfloat red[4] = {0.9f, 0.1f, 0.1f, 1.0f};
        const GLfloat white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        const GLfloat purple[4] = {0.3f, 0.0f, 0.3f, 1.0f};
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, red);
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, red);
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, white);
        glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, purple);
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 40.0f);
        glColorMaterial(GL_FRONT, GL_EMISSION);
        const GLfloat brightAmbient[4] = {0.7f, 0.7f, 0.0f, 1.0f};
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, brightAmbient);
        glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
        glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
        glColor4f(0.1f, 0.9f, 0.2f, 0.5f);
        glNormal3f(0.0f, 0.0f, -1.0f);
    }

    static void leaveEnables() {
        for (const GLenum cap : {GL_DEPTH_TEST, GL_LIGHTING, GL_LIGHT0, GL_LIGHT1, GL_TEXTURE_2D}) {
            glDisable(cap);
        }
        for (const GLenum cap :
             {GL_BLEND, GL_CULL_FACE, GL_ALPHA_TEST, GL_FOG, GL_SCISSOR_TEST, GL_NORMALIZE,
              GL_RESCALE_NORMAL, GL_LIGHT2, GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T,
              GL_POLYGON_OFFSET_FILL, GL_COLOR_LOGIC_OP, GL_TEXTURE_1D, GL_COLOR_MATERIAL,
              GL_LINE_STIPPLE, GL_CLIP_PLANE0}) {
            glEnable(cap);
        }
        glBlendFunc(GL_ONE, GL_ONE);
        glCullFace(GL_BACK);
        glFrontFace(GL_CW);
        glAlphaFunc(GL_GREATER, 0.9f);
        glFogf(GL_FOG_MODE, static_cast<GLfloat>(GL_LINEAR));
        glScissor(0, 0, kSide / 2, kSide / 2);
        glPolygonOffset(4.0f, 4.0f);
        glLogicOp(GL_XOR);
        const GLdouble plane[4] = {1.0, 0.0, 0.0, 0.0};
        glClipPlane(GL_CLIP_PLANE0, plane);
        const GLfloat blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        glLightfv(GL_LIGHT2, GL_DIFFUSE, blue);
        glDepthMask(GL_FALSE);
        glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_TRUE);
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        glDepthFunc(GL_GREATER);
        glShadeModel(GL_FLAT);
        glLineWidth(5.0f);
    }

    void leaveTexturing() const {
        glBindTexture(GL_TEXTURE_1D, texture_);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_ADD);
        const GLfloat green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, green);
        glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    }

    static void leavePixelStore() {
        for (const GLenum direction : {GL_UNPACK_ALIGNMENT, GL_PACK_ALIGNMENT}) {
            glPixelStorei(direction, 8);
        }
        for (const GLenum skip : {GL_UNPACK_ROW_LENGTH, GL_UNPACK_SKIP_ROWS, GL_UNPACK_SKIP_PIXELS,
                                  GL_PACK_ROW_LENGTH, GL_PACK_SKIP_ROWS, GL_PACK_SKIP_PIXELS}) {
            glPixelStorei(skip, 3);
        }
        glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_TRUE);
        glPixelStorei(GL_UNPACK_LSB_FIRST, GL_TRUE);
    }

    GLuint texture_ = 0;
};

// The frame in its plain order with nothing set again: what the main window
// would draw if no other window shared its context.
void plainFrame(ClothWindow& window) {
    window.setupGraphicsState();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    window.camera->apply();
    glEnable(GL_LIGHTING);
    window.stepPhysics();
    window.drawCloths();
    ForcePanel::drawIndicators(window.forcePanels);
    glEnable(GL_LIGHTING);
    drawBall(window.drawBuffers, window.ballCentre, window.ballRadius);
    window.refresh();
}

// The main window keeping every frame's pixels, read from the back buffer
// before the toolkit swaps, with the pack state its own reading needs.
class RecordingWindow : public ClothWindow {
  public:
    explicit RecordingWindow(bool plain) : plain_(plain) {}
    void paintFrame() override {
        if (plain_) {
            plainFrame(*this);
        } else {
            ClothWindow::paintFrame();
        }
        glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        glPixelStorei(GL_PACK_SKIP_ROWS, 0);
        glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
        Frame pixels(static_cast<std::size_t>(width()) * static_cast<std::size_t>(height()) * 3);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, width(), height(), GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
        glPopClientAttrib();
        frames.push_back(std::move(pixels));
    }
    std::vector<Frame> frames;

  private:
    bool plain_;
};

// Frames of a fresh main window, with its texture loaded again in the first
// of them, once the other windows have painted and the cloth has been put
// back to its start.
std::vector<Frame> mainWindowFrames(bool plain, bool dirtyNeighbour) {
    initToolkitOnce();
    auto* window = new RecordingWindow(plain);
    std::unique_ptr<DirtyWindow> dirty;
    if (dirtyNeighbour) {
        dirty = std::make_unique<DirtyWindow>();
    }
    turnsUntil([&] {
        return window->palette->paintCount() > 0 && window->frames.size() > 2 &&
               (!dirty || dirty->paintCount() > 2);
    });
    delete window->cloths[0];
    window->cloths[0] = new Cloth(14.0f, 10.0f, 0.01f);
    window->cloths[0]->distributeMass(625.0f);
    TextureLibrary::instance().textures.erase(window->cloths[0]->textureName);
    window->frames.clear();

    constexpr std::size_t kFrames = 8;
    turnsUntil([&] { return window->frames.size() >= kFrames; });
    std::vector<Frame> frames(window->frames.begin(), window->frames.end());
    frames.resize(kFrames);
    dirty.reset();
    delete window;
    return frames;
}

// Pixels of the carpet's red field: red well above blue, green below red.
int carpetRedPixels(const Frame& rgb) {
    int n = 0;
    for (std::size_t i = 0; i < rgb.size(); i += 3) {
        const int r = rgb[i];
        const int g = rgb[i + 1];
        const int b = rgb[i + 2];
        n += r > 25 && r > 2 * b && 10 * g < 6 * r;
    }
    return n;
}

void expectFramesOfAContextOfItsOwn() {
    const std::vector<Frame> own = mainWindowFrames(true, false);
    const std::vector<Frame> shared = mainWindowFrames(false, true);
    ASSERT_EQ(own.size(), shared.size());
    for (std::size_t i = 0; i < own.size(); ++i) {
        EXPECT_TRUE(own[i] == shared[i]) << "frame " << i;
    }
    // A textured cloth that moves: the carpet (the test runs where it lies)
    // and not one still picture.
    constexpr int kSomeCarpet = 3000;
    EXPECT_GT(carpetRedPixels(shared.front()), kSomeCarpet);
    EXPECT_FALSE(shared.front() == shared.back());
}

// As users get it here: the carpet goes to the driver DXT-compressed.
TEST(StateRule, MainWindowFramesAreThoseOfAContextOfItsOwn) {
    expectFramesOfAContextOfItsOwn();
}

// On a driver without DXT compression SOIL uploads the carpet's pixels as
// they are, read through the unpack state the other window left. Mesa hides
// the extension when told before its first context, that is when this test
// runs in a process of its own, as CTest runs it.
TEST(StateRule, UncompressedTextureIsReadAsItIs) {
    setenv("MESA_EXTENSION_OVERRIDE", "-GL_EXT_texture_compression_s3tc", 1);
    {
        initToolkitOnce();
        glow::GlowWindow probe("Extensions", 0, 0, 8, 8,
                               GLUT_DOUBLE | GLUT_RGBA | GLUT_ALPHA | GLUT_DEPTH, 0);
        const glow::ScopedCurrentWindow current(probe);
        const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        if (extensions != nullptr &&
            std::string(extensions).find("GL_EXT_texture_compression_s3tc") != std::string::npos) {
            GTEST_SKIP() << "a GL context was made before this test: DXT is still offered";
        }
    }
    expectFramesOfAContextOfItsOwn();
}

} // namespace
