#pragma once
// GLUT paints no window that is covered or minimised: a replay would stop
// there. The watch looks every few milliseconds whether its window was
// painted since its last look, and paints it itself while it is not, one
// frame a turn of the event loop, through the toolkit's own paint.

#include "glow/glow.h"

class PaintWatch {
  public:
    PaintWatch() = default;
    ~PaintWatch();
    PaintWatch(const PaintWatch&) = delete;
    PaintWatch& operator=(const PaintWatch&) = delete;

    // Starts watching `window` (one watch at a time in the process: a later
    // start takes over); the window outlives the watch.
    void start(glow::GlowWindow& window);
    // No paint from now on.
    void stop();
    // The timer's turn.
    void look();

  private:
    glow::GlowWindow* window_ = nullptr;
    unsigned long paintsSeen_ = 0;
};
