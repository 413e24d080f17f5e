#pragma once

#include <GL/freeglut.h>

#include <array>
#include <cmath>
#include <memory>

#include "app/cloth_window.h"
#include "glow/glow.h"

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
inline std::unique_ptr<ClothWindow> makeMainWindow() {
    initToolkitOnce();
    auto window = std::make_unique<ClothWindow>();
    glutSetWindow(window->windowNumber());
    window->handleResize(640, 480);
    return window;
}

// Column-major 4x4 matrices in double, as glGetDoublev returns them.
using Mat4 = std::array<double, 16>;

inline Mat4 identity() {
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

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
        if (std::fabs(a[i] - b[i]) > tolerance * (1.0 + std::fabs(b[i]))) {
            return false;
        }
    }
    return true;
}
