#include "app/session_paint_watch.h"

#include <GL/freeglut.h>

namespace {

// How often the watch looks, in milliseconds.
constexpr unsigned kWatchMs = 20;

// The watch running, for its timer, and its number among the watches this
// process started: a timer armed for an earlier one (a test runs several)
// carries another number and lapses.
struct WatchState {
    PaintWatch* running = nullptr;
    int run = 0;
};
WatchState watchState;

void lookAgain(int run) {
    if (watchState.running != nullptr && run == watchState.run) {
        watchState.running->look();
    }
}

} // namespace

PaintWatch::~PaintWatch() {
    stop();
}

void PaintWatch::start(glow::GlowWindow& window) {
    window_ = &window;
    paintsSeen_ = window.paintCount();
    watchState.running = this;
    ++watchState.run;
    glutTimerFunc(kWatchMs, lookAgain, watchState.run);
}

void PaintWatch::stop() {
    if (watchState.running == this) {
        watchState.running = nullptr;
    }
}

void PaintWatch::look() {
    if (window_->paintCount() != paintsSeen_) {
        paintsSeen_ = window_->paintCount();
        glutTimerFunc(kWatchMs, lookAgain, watchState.run);
        return;
    }
    window_->paintNow();
    paintsSeen_ = window_->paintCount();
    glutTimerFunc(0, lookAgain, watchState.run);
}
