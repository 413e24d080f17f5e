#pragma once
// A top-level GLUT window as an object with virtual event hooks. GLUT's
// callbacks find the object through a registry keyed by window number; an
// object that has been destroyed is no longer in it, so GLUT can never call
// into it.
//
// One GL context for all windows. Glow::init makes it, with the display mode
// it is given, on a hidden window of its own that is never closed; every
// window draws with it, so a window costs its drawable, not a renderer, and a
// texture or display list made while any window is current serves every
// window for the life of the process, whichever windows come and go. A window
// asking for a display mode the context lacks is refused (the constructor
// throws std::invalid_argument naming the bits). freeglut would destroy the
// context with the first window to close; the program's own GLX definitions
// in stand_ins.cpp prevent it and keep the buffers of chosen windows
// (keepBuffers), and Glow::init refuses to start if they are not in effect.
//
// Window creation, in order: the mode check, glutCreateWindow with the
// shared context, the registry entry, the GLUT callbacks, then the optional
// iconic start. Window-level settings that need the new X window (its
// identity for the desktop, say) belong right after glutCreateWindow, while
// the new window is current.
//
// The state rule. Viewport, matrices, enables, lights, material, colours and
// the bound texture belong to the one context, so whatever one window leaves
// behind, the next window to paint finds. No window relies on it: before the
// paint hooks the toolkit sets the viewport to the whole window, and a window
// sets every other piece of state its picture depends on at the start of its
// paint (state it carries from one of its frames to the next, it keeps
// itself). GlowPainter restores everything it changes, so drawing widgets
// disturbs nothing.

#include <string>

#include <functional>
#include <optional>

#include "glow/geometry.h"
#include "glow/toolkit.h"

namespace glow {

// The corner of a window that its position places. A window manager that
// adds a frame keeps that corner of the frame where the window's would be,
// so a window placed by its bottom-right corner at the screen's meets the
// screen's edges, frame and all.
enum class GlowGravity { NorthWest, NorthEast, SouthWest, SouthEast };

// A popup menu's window is override-redirect: no window manager frames,
// places or focuses it.
enum class GlowWindowKind { normal, popupMenu };

class GlowWindow {
  public:
    // Creates the window at once. x, y = -1, -1 leaves the placement to the
    // window system; otherwise they place the window's top-left corner, and
    // `gravity` says which corner a window manager keeps in place.
    // displayMode is a GLUT display mode (GLUT_DOUBLE | ...) within the one
    // given to Glow::init; the window gets the whole of the latter (a
    // single-buffered request is drawn double-buffered if the context is).
    GlowWindow(const char* title, int x, int y, int width, int height, unsigned displayMode,
               unsigned eventMask, GlowGravity gravity = GlowGravity::NorthWest,
               GlowWindowKind kind = GlowWindowKind::normal);
    GlowWindow(const GlowWindow&) = delete;
    GlowWindow& operator=(const GlowWindow&) = delete;
    // Destroys the GLUT window unless GLUT already has (window closed).
    virtual ~GlowWindow();

    int windowNumber() const { return number_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // Display events handled so far: a test or a benchmark waits on it for
    // a window's first paint.
    unsigned long paintCount() const { return paints_; }

    // Asks for one more display event.
    void refresh() const;
    // Paints at once as a display event does (this window current, then the
    // viewport, the paint hooks, the flush and the swap), whether or not the
    // window system would show it: for a window that must go on drawing
    // while it is covered or minimised.
    void paintNow();
    void setTitle(const char* title);
    // Maps the window; a window that started iconic (-iconic on the command
    // line, for the windows made before the event loop) stays an icon at its
    // first show, for the user to restore.
    void show();
    // Resizes the window (in pixels).
    void resize(int width, int height);
    // Moves the window's top-left corner to x, y on the screen (in pixels).
    void move(int x, int y);
    // Where the window's top-left corner is on the screen now, in pixels
    // (its frame, if any, lies outside).
    int screenX() const;
    int screenY() const;

    // Keeps this window's GL buffers between its paints (by default the
    // driver frees them whenever the context moves to another window, and
    // makes them again, 4 bytes a pixel and more, when it comes back). Worth
    // it for a window painted all the time or one the user is working in;
    // a window seldom painted saves the memory. keepBuffers(false) frees them.
    void keepBuffers(bool keep);

    // The window's frame on the screen once it is mapped and, under a window
    // manager, framed (its _NET_FRAME_EXTENTS known); nothing before.
    std::optional<GlowFrame> frame() const;
    // Calls `placed` with the frame as soon as frame() knows it, at a turn of
    // the event loop (at once if it knows it now); never, should the window
    // go first or no frame come within a few seconds.
    void whenFramed(std::function<void(const GlowFrame&)> placed) const;

    // The toolkit's windows made from now on are utility windows of this
    // one: transient for it, kept above it by a window manager, with no
    // taskbar entry of their own (palettes, panels, message windows of a
    // program's main window).
    void ownLaterWindows() const;

    // Deletes this object once the event being handled has finished; safe
    // from inside any of its hooks or of a message handler of its widgets.
    void deleteLater();

  protected:
    // Hooks, each called with this window current (its drawable bound to the
    // shared context).
    // Display: the viewport set to the whole window, onBeginPaint,
    // onEndPaint, then glFlush and a buffer swap for double-buffered windows.
    virtual void onBeginPaint() {}
    virtual void onEndPaint() {}
    // After the new size has been recorded. GL state set here does not last
    // until the next paint (see the state rule); default: nothing.
    virtual void onReshape(int width, int height);
    // Button is the GLUT button number; modifiers are GLUT_ACTIVE_* bits.
    virtual void onMouseDown(int button, int x, int y, int modifiers);
    virtual void onMouseUp(int button, int x, int y, int modifiers);
    virtual void onMouseMotion(int x, int y); // no button held
    virtual void onMouseDrag(int x, int y);   // a button held
    virtual void onKeyboard(unsigned char key, int x, int y, int modifiers);
    // A GLUT special key (GLUT_KEY_LEFT, ...); with keyboardEvents.
    virtual void onSpecialKey(int key, int x, int y, int modifiers);
    virtual void onMouseEnter();
    virtual void onMouseExit();
    virtual void onMenuStatus(bool inUse, int x, int y);
    // The window manager closed the window; GLUT has already destroyed it.
    // Default: the running jobs end (their programs killed, their workers
    // joined), then the event loop (Glow::quit). An override may `delete this`
    // (nothing touches the object after it returns) or call deleteLater().
    virtual void onClose();

  private:
    friend struct GlowDispatch;
    // The display event's work, with this window current.
    void paint();
    friend unsigned long glowNativeWindow(int windowNumber);
    int number_ = 0;
    unsigned long xWindow_ = 0; // the X window GLUT made for it
    int width_ = 0;
    int height_ = 0;
    unsigned eventMask_ = 0;
    unsigned long paints_ = 0;
    bool doubleBuffered_ = false;
    bool glutAlive_ = true; // false once GLUT destroyed the window itself
    bool deletePending_ = false;
    std::string title_; // UTF-8, for the messages that name the window
};

} // namespace glow
