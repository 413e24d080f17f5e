#pragma once
// Internal to the toolkit: X errors. Glow::init installs the process's
// handlers: a protocol error on one of the toolkit's own windows that another
// client destroyed is that window's close; any other is reported
// (reportFailure, ProtocolError), and so is the loss of the X server
// (ServerLost). Event thread only.

#include <X11/Xlib.h>

#include <vector>

namespace glow {

// Around X requests whose errors are expected (a window of another client may
// go at any moment): the errors they cause are counted, not reported. Syncs
// on entry, so that earlier requests' errors are not taken for its own, and
// on exit, so that its own are all in.
class XErrorTrap {
  public:
    explicit XErrorTrap(Display* display);
    ~XErrorTrap();
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;
    // True if a request since the trap was set failed (syncs first).
    bool failed();

  private:
    Display* display_;
    XErrorHandler previous_;
    int before_;
};

// The handlers, and a second connection to the display `display` serves that
// is told whenever one of the toolkit's windows is destroyed.
void installXErrorHandlers(Display* display);
// An X window (or a GLX window over one) of the toolkit: errors that say it
// has gone are its close, and so is its destruction by another client.
void watchToolkitWindow(unsigned long xWindow);
void watchToolkitDrawable(unsigned long glxWindow, unsigned long xWindow);
// Once the toolkit destroys it itself.
void unwatchToolkitWindow(unsigned long xWindow);
// The toolkit's windows found gone since the last call, by their X windows.
std::vector<unsigned long> takeGoneWindows();

} // namespace glow
