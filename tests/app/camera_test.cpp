#include "app/camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include <GL/glu.h>

#include "app_test_support.h"

namespace {

constexpr double kDegree = std::numbers::pi / 180.0;
// Window coordinates come from GL's single-precision matrices.
constexpr double kPixelTolerance = 1e-3;
constexpr double kDepthTolerance = 1e-4;

struct WindowCoordinates {
    double x, y, depth;
};

// Where a scene point lands in the window under the current matrices and
// viewport: pixels from the bottom left, depth 0 at the near plane, 1 at the far.
WindowCoordinates windowCoordinates(double x, double y, double z) {
    GLdouble modelview[16], projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    WindowCoordinates w{};
    gluProject(x, y, z, modelview, projection, viewport, &w.x, &w.y, &w.depth);
    return w;
}

// The starting camera looks from (0, 1, 10) at the origin: its line of sight
// lies in the plane x = 0, below the horizontal by atan(1 / 10). The point at
// `distance` from the eye, `up` degrees above that line in the same plane and
// then `right` degrees to its right.
WindowCoordinates seenFromStart(double up, double right, double distance) {
    const double elevation = std::atan2(-1.0, 10.0) + up * kDegree;
    const double across = right * kDegree;
    return windowCoordinates(distance * std::sin(across),
                             1.0 + distance * std::cos(across) * std::sin(elevation),
                             10.0 - distance * std::cos(across) * std::cos(elevation));
}

// Degrees to the right of the line of sight at which a view `fieldOfView`
// degrees high and `aspect` times as wide ends.
double halfWidthDegrees(double fieldOfView, double aspect) {
    return std::atan(aspect * std::tan(fieldOfView / 2 * kDegree)) / kDegree;
}

void expectAt(const WindowCoordinates& w, double x, double y) {
    EXPECT_NEAR(w.x, x, kPixelTolerance);
    EXPECT_NEAR(w.y, y, kPixelTolerance);
}

class CameraTest : public ::testing::Test {
  protected:
    void SetUp() override {
        initToolkitOnce();
        window = std::make_unique<glow::GlowWindow>("camera-test", 0, 0, 64, 64,
                                                    GLUT_DOUBLE | GLUT_RGBA | GLUT_DEPTH, 0);
        glutSetWindow(window->windowNumber());
    }

    std::unique_ptr<glow::GlowWindow> window;
    Camera camera;
};

// The origin shows at the centre; the view spans 30 degrees from its bottom
// to its top edge and 4 / 3 of that across, from the near plane at 0.01 to
// the far one at 1000. The model-view matrix found beforehand plays no part.
TEST_F(CameraTest, FirstFrameLooksAtTheOriginFromZeroOneTenWithThirtyDegrees) {
    camera.reshape(640, 480);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glScaled(3.0, 3.0, 3.0);
    camera.apply();

    expectAt(windowCoordinates(0.0, 0.0, 0.0), 320.0, 240.0);
    const double side = halfWidthDegrees(30.0, 640.0 / 480.0);
    struct Edge {
        const char* name;
        double up, right, x, y;
    };
    const Edge edges[] = {
        {"top", 15.0, 0.0, 320.0, 480.0},
        {"bottom", -15.0, 0.0, 320.0, 0.0},
        {"right", 0.0, side, 640.0, 240.0},
        {"left", 0.0, -side, 0.0, 240.0},
    };
    for (const Edge& e : edges) {
        SCOPED_TRACE(e.name);
        expectAt(seenFromStart(e.up, e.right, 5.0), e.x, e.y);
    }
    EXPECT_NEAR(seenFromStart(0.0, 0.0, 0.01).depth, 0.0, kDepthTolerance);
    EXPECT_NEAR(seenFromStart(0.0, 0.0, 1000.0).depth, 1.0, kDepthTolerance);
    EXPECT_EQ(camera.aspect, 1.3333333730697632);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
}

TEST_F(CameraTest, ResizeSetsViewportAspectAndFieldOfView) {
    camera.zoom = 0.5;
    camera.reshape(800, 600);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 0);
    EXPECT_EQ(viewport[1], 0);
    EXPECT_EQ(viewport[2], 800);
    EXPECT_EQ(viewport[3], 600);
    EXPECT_EQ(camera.aspect, static_cast<double>(800.0f / 600.0f));
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);

    // Without the scale, so that only the projection moves the edges: 15
    // degrees high, 4 / 3 of that across.
    camera.zoom = 1.0;
    camera.apply();
    expectAt(seenFromStart(7.5, 0.0, 5.0), 400.0, 600.0);
    expectAt(seenFromStart(0.0, halfWidthDegrees(15.0, 800.0 / 600.0), 5.0), 800.0, 300.0);
}

// A zoom scales the scene about the origin at the next apply, and sets the
// field of view only at the next resize.
TEST_F(CameraTest, ZoomScalesAtOnceButWidensTheViewOnlyAtTheNextResize) {
    camera.reshape(640, 480);
    camera.apply();
    const WindowCoordinates unscaled = windowCoordinates(0.4, 0.8, -1.2);

    camera.zoom = 0.4;
    camera.apply();
    const WindowCoordinates scaled = windowCoordinates(1.0, 2.0, -3.0);
    EXPECT_NEAR(scaled.x, unscaled.x, kPixelTolerance);
    EXPECT_NEAR(scaled.y, unscaled.y, kPixelTolerance);
    EXPECT_NEAR(scaled.depth, unscaled.depth, kDepthTolerance);

    camera.zoom = 1.0;
    camera.apply();
    expectAt(seenFromStart(15.0, 0.0, 5.0), 320.0, 480.0);
    camera.zoom = 0.4;
    camera.reshape(640, 480);
    camera.zoom = 1.0;
    camera.apply();
    expectAt(seenFromStart(6.0, 0.0, 5.0), 320.0, 480.0);
}

// A vertex is pitched about X first, then yawed about Y, then viewed:
// (0, 0, 1) pitched by 30 degrees is (0, -1/2, sqrt(3)/2); yawed by 90 it is
// (sqrt(3)/2, -1/2, 0), which the camera without turns shows at the same place.
// The other order would give (1, 0, 0) then (1, 0, 0).
TEST_F(CameraTest, PitchAppliesBeforeYaw) {
    camera.reshape(640, 480);
    camera.apply();
    const WindowCoordinates expected = windowCoordinates(std::sqrt(3.0) / 2, -0.5, 0.0);
    camera.pitch = 30.0f;
    camera.yaw = 90.0f;
    camera.apply();
    const WindowCoordinates turned = windowCoordinates(0.0, 0.0, 1.0);
    EXPECT_NEAR(turned.x, expected.x, kPixelTolerance);
    EXPECT_NEAR(turned.y, expected.y, kPixelTolerance);
    EXPECT_NEAR(turned.depth, expected.depth, kDepthTolerance);
}

// A minimised window's zero height keeps the last aspect: the projection
// stays that of the last real size, finite.
TEST_F(CameraTest, ZeroHeightKeepsTheLastAspectAndAFiniteProjection) {
    camera.reshape(800, 600);
    GLdouble before[16];
    glGetDoublev(GL_PROJECTION_MATRIX, before);
    camera.reshape(800, 0);

    EXPECT_EQ(camera.aspect, static_cast<double>(800.0f / 600.0f));
    GLdouble after[16];
    glGetDoublev(GL_PROJECTION_MATRIX, after);
    for (int i = 0; i < 16; ++i) {
        EXPECT_TRUE(std::isfinite(after[i]));
        EXPECT_EQ(after[i], before[i]) << i;
    }
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 800);
    EXPECT_EQ(viewport[3], 0);
}

} // namespace
