// What one repaint of the "Cloth Controls" palette costs: the real palette
// of the real window, its widgets painted as its display does (the damping
// slider's value, and so its label, new each time, as in a drag), each paint
// finished by the driver (glFinish). Prints the process's CPU time per paint
// (the driver's rasteriser threads included) and the wall time, in
// microseconds, medians of the rounds. Run it from assets/ under a display:
//   cd assets && ../build/bench/veldrune-palette-repaint-bench [paints] [rounds]
#include <GL/freeglut.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "app/cloth_window.h"
#include "glow/painter.h"

namespace {

double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    glow::Glow::init(argc, argv);
    const int paints = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    ClothWindow window;
    // Map the windows, load the texture, settle the first frames.
    for (int turn = 0; turn < 50; ++turn)
        glutMainLoopEvent();
    glow::GlowQuickPaletteWindow& palette = *window.palette;
    glow::GlowLabeledSliderWidget& damping = *window.dampingSlider;
    const glow::ScopedCurrentWindow current(palette);
    constexpr double microseconds = 1e6;
    std::vector<double> cpu, wall;
    for (int round = 0; round < rounds; ++round) {
        glFinish();
        const double cpuStart = processCpuSeconds();
        const auto wallStart = std::chrono::steady_clock::now();
        for (int i = 0; i < paints; ++i) {
            // Along the track and back: every paint a label of its own.
            const double t = static_cast<double>(i % 200) / 200.0;
            damping.setValue(
                glow::sliderValueAt(damping.minimum(), damping.maximum(), damping.mapping(), t));
            glow::GlowPainter painter;
            painter.begin(palette.width(), palette.height());
            painter.clear(glow::colours::face);
            palette.widgetRoot().paint(painter);
            painter.end();
            glFinish();
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        cpu.push_back((processCpuSeconds() - cpuStart) / paints * microseconds);
        wall.push_back(seconds / paints * microseconds);
    }
    std::printf("palette repaint: cpu %.1f us, wall %.1f us (medians of %d rounds of %d)\n",
                median(cpu), median(wall), rounds, paints);
    return 0;
}
