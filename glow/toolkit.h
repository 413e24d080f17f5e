#pragma once
// Process-wide entry points of the toolkit.

namespace glow {

class GlowWindow;

class Glow {
  public:
    // Event-mask flags for GlowWindow: which GLUT callbacks a window gets
    // besides display, reshape and close, which every window has.
    enum EventMask : unsigned {
        mouseEvents = 1u << 0,    // button press and release
        dragEvents = 1u << 1,     // motion with a button held
        motionEvents = 1u << 2,   // motion with no button held (passive)
        keyboardEvents = 1u << 3, // ASCII and special keys
        menuEvents = 1u << 4,     // menu in-use notifications to onMenuStatus
        entryEvents = 1u << 5,    // pointer entering and leaving
    };

    // glutInit with the process arguments (GLUT removes the options it knows),
    // closing one window no longer ends the program by itself, and the
    // toolkit's menu-status handling is installed. Then the one GL context
    // every window draws with is made, for `contextDisplayMode` (a GLUT
    // display mode), on a hidden window that lasts until the process ends.
    // A window may ask for any part of that mode, never more. Reports a
    // failure (glow/endings.h) when the display cannot be opened or the
    // program's GLX and XMapWindow definitions are not in effect
    // (glow/stand_ins.cpp), and installs the X error handlers
    // (glow/x_errors.h). Once only.
    static void init(int& argc, char** argv);
    static void init(int& argc, char** argv, unsigned contextDisplayMode);
    // Double-buffered RGBA with alpha and depth buffer.
    static const unsigned defaultDisplayMode;

    // Runs the GLUT event loop until the last toolkit window has gone or
    // quit is called. GLUT has closed every window by then; the program
    // decides how it ends.
    static void mainLoop();
    // Ends the event loop after the event being handled; no window hook runs
    // from then on.
    static void quit();

    // True while a GLUT menu is open (menus cannot be changed then).
    static bool menusInUse();
};

// Makes a window current for the lifetime of the guard (GLUT's window calls
// act on the current window, and GL draws into its drawable) and restores the
// window that was current before.
class ScopedCurrentWindow {
  public:
    explicit ScopedCurrentWindow(const GlowWindow& window);
    explicit ScopedCurrentWindow(int windowNumber);
    ~ScopedCurrentWindow();
    ScopedCurrentWindow(const ScopedCurrentWindow&) = delete;
    ScopedCurrentWindow& operator=(const ScopedCurrentWindow&) = delete;

  private:
    int saved_;
};

} // namespace glow
