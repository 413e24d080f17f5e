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

std::array<GLfloat, 4> lightValue(GLenum light, GLenum what) {
    std::array<GLfloat, 4> v{};
    glGetLightfv(light, what, v.data());
    return v;
}

// What the frame's state setup leaves in GL, read back. Light positions are
// stored transformed by the model-view current at the call (a scale here, so
// that the products are exact); every other light parameter keeps its default.
TEST(GraphicsState, SetupLeavesLightsClearValuesAndHints) {
    auto window = makeMainWindow();
    using V4 = std::array<GLfloat, 4>;
    for (const GLfloat scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glScalef(scale, scale, scale);
        window->setupGraphicsState();

        EXPECT_EQ(lightValue(GL_LIGHT0, GL_POSITION), (V4{-1.0f * scale, scale, 0.5f * scale, 0}));
        EXPECT_EQ(lightValue(GL_LIGHT1, GL_POSITION), (V4{scale, 0, -0.2f * scale, 0}));
        EXPECT_EQ(lightValue(GL_LIGHT1, GL_AMBIENT), (V4{0, 0, 0, 0}));
        EXPECT_EQ(lightValue(GL_LIGHT1, GL_DIFFUSE), (V4{0.5f, 0.5f, 0.3f, 0}));
        // Defaults: light 0 white, no specular on light 1.
        EXPECT_EQ(lightValue(GL_LIGHT0, GL_DIFFUSE), (V4{1, 1, 1, 1}));
        EXPECT_EQ(lightValue(GL_LIGHT0, GL_AMBIENT), (V4{0, 0, 0, 1}));
        EXPECT_EQ(lightValue(GL_LIGHT1, GL_SPECULAR), (V4{0, 0, 0, 1}));

        GLint twoSided = 0, hint = 0, shade = 0, depthFunc = 0;
        glGetIntegerv(GL_LIGHT_MODEL_TWO_SIDE, &twoSided);
        glGetIntegerv(GL_PERSPECTIVE_CORRECTION_HINT, &hint);
        glGetIntegerv(GL_SHADE_MODEL, &shade);
        glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
        EXPECT_EQ(twoSided, GL_TRUE);
        EXPECT_EQ(hint, GL_NICEST);
        EXPECT_EQ(shade, GL_SMOOTH);
        EXPECT_EQ(depthFunc, GL_LEQUAL);

        GLdouble clearDepth = 0;
        glGetDoublev(GL_DEPTH_CLEAR_VALUE, &clearDepth);
        EXPECT_EQ(clearDepth, 1.0);
        V4 clearColour{};
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour.data());
        EXPECT_EQ(clearColour, (V4{0.2f, 0.2f, 0.4f, 0.5f}));

        for (const GLenum cap : {GL_DEPTH_TEST, GL_TEXTURE_2D, GL_LIGHTING, GL_LIGHT0, GL_LIGHT1}) {
            EXPECT_TRUE(glIsEnabled(cap)) << cap;
        }
    }
}

} // namespace
