// Starts the toolkit, makes two windows, closes one and paints the other a few
// times: the path on which freeglut destroys the shared context unless the
// program's own GLX definitions are in effect. Exits 0 when every paint came.
// Built once with hidden visibility (the definitions must still be exported)
// and once with the static libraries' symbols hidden from the dynamic symbol
// table (the toolkit must then report that it cannot start, which this
// program answers with status 3 and the report's line, stand_ins_check.sh).
#include <GL/freeglut.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "glow/endings.h"
#include "glow/window.h"

namespace {

struct Blank : glow::GlowWindow {
    explicit Blank(int x)
        : GlowWindow("stand-ins check", x, 0, 32, 32, GLUT_DOUBLE | GLUT_RGBA, 0) {}
    void onEndPaint() override {
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
};

constexpr int kCannotStart = 3;

void onFailure(glow::GlowFailure failure, const std::string& line) {
    std::fprintf(stderr, "%s%s\n",
                 failure == glow::GlowFailure::StandInsMissing ? "stand-ins missing: " : "",
                 line.c_str());
    std::_Exit(kCannotStart);
}

} // namespace

int main(int argc, char** argv) {
    glow::setFailureHandler(onFailure);
    glow::Glow::init(argc, argv);
    auto* closed = new Blank(0);
    Blank painted(64);
    for (int i = 0; i < 20; ++i)
        glutMainLoopEvent();
    delete closed;
    constexpr unsigned long paints = 5;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (painted.paintCount() < paints && std::chrono::steady_clock::now() < limit) {
        painted.refresh();
        glutMainLoopEvent();
    }
    if (painted.paintCount() < paints) {
        std::fprintf(stderr, "only %lu paints\n", painted.paintCount());
        return 1;
    }
    return 0;
}
