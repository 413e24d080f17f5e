#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "app_test_support.h"
#include "render/texture_library.h"

// This binary links with --wrap=glBindTexture: every bind made by the
// program's own code comes here first, is recorded with the GL state of that
// moment, and goes on to the real call.
namespace {

struct BindState {
    bool colourMaterial;
    bool texturing;
    std::array<GLfloat, 4> colour;
};
std::vector<BindState>* recordedBinds = nullptr;

} // namespace

extern "C" void __real_glBindTexture(GLenum target, GLuint texture);
extern "C" void __wrap_glBindTexture(GLenum target, GLuint texture) {
    if (recordedBinds != nullptr) {
        BindState state{
            glIsEnabled(GL_COLOR_MATERIAL) == GL_TRUE, glIsEnabled(GL_TEXTURE_2D) == GL_TRUE, {}};
        glGetFloatv(GL_CURRENT_COLOR, state.colour.data());
        recordedBinds->push_back(state);
    }
    __real_glBindTexture(target, texture);
}

namespace {

// The cloth's texture is bound after colour material is off, texturing on and
// the colour white, whatever state the frame starts from: here colour
// material on and a colour left by other drawing, as the ball leaves them.
TEST(ClothDrawing, BindsTheTextureAfterSettingItsState) {
    auto window = makeMainWindow();
    TextureLibrary::instance().textures["bound-after-state"] = 0;
    window->cloths.front()->setTexture("bound-after-state", "");
    std::vector<BindState> binds;
    for (int frame = 0; frame < 2; ++frame) {
        glEnable(GL_COLOR_MATERIAL);
        glColor3f(0.3f, 0.6f, 0.9f);
        recordedBinds = &binds;
        window->paintFrame();
        recordedBinds = nullptr;
    }
    ASSERT_EQ(binds.size(), 2u);
    for (const BindState& b : binds) {
        EXPECT_FALSE(b.colourMaterial);
        EXPECT_TRUE(b.texturing);
        EXPECT_EQ(b.colour, (std::array<GLfloat, 4>{1.0f, 1.0f, 1.0f, 1.0f}));
    }
}

using Rgb = std::array<int, 3>;

Rgb pixelAt(int x, int y) {
    std::array<GLubyte, 4> p{};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    return {p[0], p[1], p[2]};
}

void expectNear(const Rgb& actual, const Rgb& expected, const char* what) {
    for (std::size_t c = 0; c < 3; ++c) {
        EXPECT_NEAR(actual[c], expected[c], 1) << what << ", channel " << c;
    }
}

// What the frame's state setup does, seen in pixels. The lower half holds
// two quads on the far plane (window depth 1), seen only when the depth
// buffer clears to 1 and an equal depth passes; both have the normal +z and
// GL's default material (ambient 0.2, diffuse 0.8), the left one facing the
// viewer, the right one facing away. With the lights placed under an
// identity model-view, light 0 (white, towards (-1, 1, 0.5)) lights the front
// at n.l = 1/3: 0.04 of ambient + 0.8 / 3 = 0.307 (78). Light 1 (0.5, 0.5,
// 0.3, towards (1, 0, -0.2)) lights only the back, whose normal two-sided
// lighting turns to -z: n.l = 0.196, 0.04 + 0.8 * 0.196 * (0.5, 0.5, 0.3) =
// (30, 30, 22). Placed under a half turn about y, the lights swap faces.
// The upper half keeps the clear colour (0.2, 0.2, 0.4).
TEST(GraphicsState, SetupClearsLightsBothFacesAndPassesTheFarPlane) {
    auto window = makeMainWindow();
    struct Case {
        const char* name;
        float turnDegrees;
        Rgb front;
        Rgb back;
    };
    const Case cases[] = {
        {"lights placed under the identity", 0.0f, {78, 78, 78}, {30, 30, 22}},
        {"lights placed under a half turn", 180.0f, {30, 30, 22}, {78, 78, 78}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restoreSceneState(CarriedSceneState{});
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glRotatef(c.turnDegrees, 0.0f, 1.0f, 0.0f);
        window->setupGraphicsState();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glLoadIdentity();
        glDisable(GL_TEXTURE_2D);
        glNormal3f(0.0f, 0.0f, 1.0f);
        glBegin(GL_QUADS);
        // Left, counter-clockwise: front-facing.
        glVertex3f(-1.0f, -1.0f, 1.0f);
        glVertex3f(0.0f, -1.0f, 1.0f);
        glVertex3f(0.0f, 0.0f, 1.0f);
        glVertex3f(-1.0f, 0.0f, 1.0f);
        // Right, clockwise: back-facing.
        glVertex3f(0.0f, -1.0f, 1.0f);
        glVertex3f(0.0f, 0.0f, 1.0f);
        glVertex3f(1.0f, 0.0f, 1.0f);
        glVertex3f(1.0f, -1.0f, 1.0f);
        glEnd();
        glFinish();
        std::array<GLint, 4> viewport{};
        glGetIntegerv(GL_VIEWPORT, viewport.data());
        const int w = viewport[2];
        const int h = viewport[3];
        glReadBuffer(GL_BACK);
        expectNear(pixelAt(w / 4, h / 4), c.front, "front face");
        expectNear(pixelAt(3 * w / 4, h / 4), c.back, "back face");
        expectNear(pixelAt(w / 2, 3 * h / 4), {51, 51, 102}, "clear colour");
    }
}

} // namespace
