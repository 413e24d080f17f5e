#pragma once

#include <GL/freeglut.h>
#include <GL/glu.h>

#include <memory>

#include "app/cloth_window.h"
#include "glow/glow.h"
#include "tests/physics/same_bits.h"

// The toolkit (and GLUT) is initialised once per test binary.
inline void initToolkitOnce() {
    static bool done = false;
    if (!done) {
        int argc = 1;
        char program[] = "veldrune-app-test";
        char* argv[] = {program, nullptr};
        glow::Glow::init(argc, argv);
        done = true;
    }
}

// A fresh main window (with its palette and default cloth), its context
// current and its camera reshaped to 640 x 480 as GLUT's first reshape would.
inline std::unique_ptr<ClothWindow>
makeMainWindow(LoadTextureWaits& waits = desktopLoadTextureWaits()) {
    initToolkitOnce();
    auto window = std::make_unique<ClothWindow>(WindowPlacement{}, waits);
    glutSetWindow(window->windowNumber());
    window->handleResize(640, 480);
    return window;
}

struct Rgb {
    int r, g, b;
};

// Window pixel (origin bottom left, as glReadPixels counts) of a scene point
// under the matrices and viewport current now.
struct WindowPoint {
    int x, y;
};
inline WindowPoint projectToWindow(const Vec3& point) {
    GLdouble modelview[16], projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLdouble wx = 0, wy = 0, wz = 0;
    gluProject(point.x, point.y, point.z, modelview, projection, viewport, &wx, &wy, &wz);
    return {static_cast<int>(wx), static_cast<int>(wy)};
}
