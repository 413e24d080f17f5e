#pragma once
// Internal to the toolkit: GLUT's callbacks for the toolkit's windows, and
// the bookkeeping they share with window.cpp and palette.cpp.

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

// The GLUT callbacks: each finds its window by the current window number.
struct GlowDispatch {
    // For the window just made, current: display, reshape and close, and
    // the callbacks its event mask asks for.
    static void setCallbacks(unsigned eventMask);
    // GLUT's menu status is process-wide: one handler serves every window.
    static void menuStatus(int status, int x, int y);
    // Looks every few milliseconds for toolkit windows another client
    // destroyed, and closes them; from Glow::init.
    static void watchGoneWindows();
    // Takes the window out of the registry and what keeps its X window.
    static void forget(GlowWindow& w);

  private:
    static GlowWindow* current();
    static void display();
    static void reshape(int width, int height);
    static void mouse(int button, int state, int x, int y);
    static void drag(int x, int y);
    static void motion(int x, int y);
    template <class Hook> static void userInput(const Hook& hook);
    static void keyboard(unsigned char k, int x, int y);
    static void special(int k, int x, int y);
    static void entry(int state);
    static void close();
    static void closeGoneWindows(int);
    static void destroyedFromOutside(GlowWindow& w);
};

// The live window with this GLUT number, or null.
GlowWindow* glowFindWindow(int windowNumber);

// Every live window, oldest first.
void glowForEachWindow(const std::function<void(GlowWindow&)>& visit);

// The X window of a live window (a dialog program of ours is kept above it),
// or 0.
unsigned long glowNativeWindow(int windowNumber);

} // namespace glow
