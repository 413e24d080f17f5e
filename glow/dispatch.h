#pragma once
// Internal to the toolkit: bookkeeping shared by window.cpp and palette.cpp.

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

} // namespace glow
