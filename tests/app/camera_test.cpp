/*
 * Checks the matrices, viewport and aspect that Camera leaves behind against values worked out
 * here in double precision. lookAt, perspective, scale and multiply build the expected matrices
 * without GL, and currentMatrix reads back the real ones. Every test gets a new window and a new
 * Camera from the fixture, drives the camera through reshape, apply and its public fields, and
 * then compares the state.
 */
#include "app/camera.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>

#include "app_test_support.h"

// Column-major 4x4 matrices in double, as glGetDoublev returns them.
using Mat4 = std::array<double, 16>;

inline Mat4 identity() {
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

// Gives a times b, so on a vertex b acts first and a second. Entry (row, col) lies at col * 4 +
// row, which puts the x of a translation in element 12.
inline Mat4 multiply(const Mat4& a, const Mat4& b) {
    Mat4 r{};
    for (int col = 0; col < 4; ++col) {
        for (int row = 0; row < 4; ++row) {
            double sum = 0;
            for (int k = 0; k < 4; ++k) {
                sum += a[k * 4 + row] * b[col * 4 + k];
            }
            r[col * 4 + row] = sum;
        }
    }
    return r;
}

inline Mat4 currentMatrix(GLenum which) {
    Mat4 m{};
    glGetDoublev(which, m.data());
    return m;
}

// Every entry within tolerance (GL keeps its matrices in single precision).
inline bool nearlyEqual(const Mat4& a, const Mat4& b, double tolerance = 1e-6) {
    for (int i = 0; i < 16; ++i) {
        // The allowance grows with the expected entry: 1e-6 around 0, but 1.1e-5 around 10.
        if (std::fabs(a[i] - b[i]) > tolerance * (1.0 + std::fabs(b[i]))) {
            return false;
        }
    }
    return true;
}

namespace {

constexpr double kDegree = std::numbers::pi / 180.0;

// The view matrix of an eye looking at a target: rows s, u, -f, then a
// translation by -eye.
Mat4 lookAt(double ex, double ey, double ez, double cx, double cy, double cz, double ux, double uy,
            double uz) {
    double f[3] = {cx - ex, cy - ey, cz - ez};
    const double fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    for (double& c : f)
        c /= fl;
    // The up vector need not be at right angles to f, since s is normalised and u is rebuilt from
    // s and f. It must not be parallel to f, where s would have length 0.
    double s[3] = {f[1] * uz - f[2] * uy, f[2] * ux - f[0] * uz, f[0] * uy - f[1] * ux};
    const double sl = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
    for (double& c : s)
        c /= sl;
    const double u[3] = {s[1] * f[2] - s[2] * f[1], s[2] * f[0] - s[0] * f[2],
                         s[0] * f[1] - s[1] * f[0]};
    const Mat4 rotation = {s[0], u[0], -f[0], 0, s[1], u[1], -f[1], 0,
                           s[2], u[2], -f[2], 0, 0,    0,    0,     1};
    Mat4 translation = identity();
    translation[12] = -ex;
    translation[13] = -ey;
    translation[14] = -ez;
    // The eye is moved to the origin first, then the axes are turned: the default view puts the
    // scene's origin at about (0, 0, -10.05), sqrt(101) in front of the eye.
    return multiply(rotation, translation);
}

Mat4 defaultView() {
    return lookAt(0, 1, 10, 0, 0, 0, 0, 1, 0);
}

Mat4 perspective(double fovyDegrees, double aspect, double zNear, double zFar) {
    // The cotangent of half the angle: 30 degrees gives about 3.732 for m[5], and an aspect of 4/3
    // makes m[0] about 2.799.
    const double f = 1.0 / std::tan(fovyDegrees * kDegree / 2);
    Mat4 m{};
    m[0] = f / aspect;
    m[5] = f;
    m[10] = (zFar + zNear) / (zNear - zFar);
    m[11] = -1;
    m[14] = 2 * zFar * zNear / (zNear - zFar);
    return m;
}

Mat4 scale(double s) {
    Mat4 m = identity();
    m[0] = m[5] = m[10] = s;
    return m;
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

TEST_F(CameraTest, FirstFrameLooksAtTheOriginFromZeroOneTenWithThirtyDegrees) {
    camera.reshape(640, 480);
    // apply must replace the modelview matrix, not multiply into it: if this factor of 3 survived,
    // the comparison below would fail.
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixd(scale(3).data());
    camera.apply();

    EXPECT_TRUE(nearlyEqual(currentMatrix(GL_MODELVIEW_MATRIX), defaultView()));
    EXPECT_TRUE(nearlyEqual(currentMatrix(GL_PROJECTION_MATRIX),
                            perspective(30, 640.0f / 480.0f, 0.01, 1000)));
    // This is 4/3 rounded to float and then widened; a division in double would give
    // 1.3333333333333333.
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
    EXPECT_TRUE(nearlyEqual(currentMatrix(GL_PROJECTION_MATRIX),
                            perspective(15, 800.0f / 600.0f, 0.01, 1000)));
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
}

TEST_F(CameraTest, ZoomScalesAtOnceButWidensTheViewOnlyAtTheNextResize) {
    camera.reshape(640, 480);
    const Mat4 projectionBefore = currentMatrix(GL_PROJECTION_MATRIX);

    camera.zoom = 0.4;
    camera.apply();
    EXPECT_TRUE(
        nearlyEqual(currentMatrix(GL_MODELVIEW_MATRIX), multiply(defaultView(), scale(0.4f))));
    EXPECT_TRUE(nearlyEqual(currentMatrix(GL_PROJECTION_MATRIX), projectionBefore));

    camera.reshape(640, 480);
    EXPECT_TRUE(nearlyEqual(currentMatrix(GL_PROJECTION_MATRIX),
                            perspective(12, 640.0f / 480.0f, 0.01, 1000)));
}

// A vertex is pitched about X first, then yawed about Y, then viewed:
// (0, 0, 1) pitched by 30 degrees is (0, -1/2, sqrt(3)/2); yawed by 90 it is
// (sqrt(3)/2, -1/2, 0).
TEST_F(CameraTest, PitchAppliesBeforeYaw) {
    camera.pitch = 30.0f;
    camera.yaw = 90.0f;
    camera.apply();
    const Mat4 m = currentMatrix(GL_MODELVIEW_MATRIX);
    const Mat4 view = defaultView();
    const double v[3] = {std::sqrt(3.0) / 2, -0.5, 0.0};
    for (int row = 0; row < 3; ++row) {
        // Columns 2 and 3 added are the matrix applied to (0, 0, 1, 1). In the other order, yaw
        // would take the point to (1, 0, 0) and pitch would leave it there, so the two orders give
        // different results.
        const double got = m[8 + row] + m[12 + row];
        const double want =
            view[row] * v[0] + view[4 + row] * v[1] + view[8 + row] * v[2] + view[12 + row];
        EXPECT_NEAR(got, want, 1e-5) << "row " << row;
    }
}

TEST_F(CameraTest, ZeroHeightKeepsTheLastAspectAndAFiniteProjection) {
    camera.reshape(800, 600);
    // 800 / 0 has no finite aspect, so the one from the call before must stay in use, while the
    // viewport still takes the height of 0.
    camera.reshape(800, 0);

    EXPECT_EQ(camera.aspect, static_cast<double>(800.0f / 600.0f));
    const Mat4 projection = currentMatrix(GL_PROJECTION_MATRIX);
    // Checked apart from nearlyEqual, whose comparison is false for a NaN and so would not report
    // one.
    for (double entry : projection) {
        EXPECT_TRUE(std::isfinite(entry));
    }
    EXPECT_TRUE(nearlyEqual(projection, perspective(30, 800.0f / 600.0f, 0.01, 1000)));
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 800);
    EXPECT_EQ(viewport[3], 0);
}

} // namespace
