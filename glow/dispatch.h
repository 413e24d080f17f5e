#pragma once
// Internal to the toolkit: bookkeeping shared by window.cpp and palette.cpp.

#include <functional>

namespace glow {

class GlowWindow;

// Marks the extent of one GLUT callback. Windows queued by deleteLater are
// deleted when the outermost scope ends, once nothing of the event being
// handled can touch them any more.
class GlowEventScope {
  public:
    GlowEventScope();
    ~GlowEventScope();
    GlowEventScope(const GlowEventScope&) = delete;
    GlowEventScope& operator=(const GlowEventScope&) = delete;
};

// The live window with this GLUT number, or null.
GlowWindow* glowFindWindow(int windowNumber);

// Every live window, oldest first.
void glowForEachWindow(const std::function<void(GlowWindow&)>& visit);

// The X window of a live window (a dialog program of ours is kept above it),
// or 0.
unsigned long glowNativeWindow(int windowNumber);

// True while a job runs (modal.cpp): pointer and keyboard events meant for
// our windows are then dropped.
bool glowInputHeld();

} // namespace glow
