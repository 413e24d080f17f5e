// Measures the frames per second the main window reaches: the real window
// (palette, default cloth, texture from the working directory) driven by the
// toolkit's event loop one turn at a time, each turn painting, flushing and
// swapping one frame. Run it from assets/ under a display:
//   cd assets && ../build/bench/veldrune-app-frame-rate [frames]
#include <GL/freeglut.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "app/cloth_window.h"

int main(int argc, char** argv) {
    glow::Glow::init(argc, argv);
    const int frames = argc > 1 ? std::atoi(argv[1]) : 2000;
    ClothWindow window;
    // Warm-up: map the window, load the texture, settle the first frames.
    for (int turn = 0; turn < 50; ++turn) {
        glutMainLoopEvent();
    }
    const auto start = std::chrono::steady_clock::now();
    for (int turn = 0; turn < frames; ++turn) {
        glutMainLoopEvent();
    }
    glutSetWindow(window.windowNumber());
    glFinish();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%d frames in %.3f s: %.1f frames per second\n", frames, seconds, frames / seconds);
    return 0;
}
