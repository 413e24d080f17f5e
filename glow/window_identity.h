#pragma once
// What a desktop knows a program's windows by: the class a taskbar or a
// window manager groups them under and matches with the program's desktop
// entry (WM_CLASS), and the picture it shows for them (_NET_WM_ICON). Set
// once at start, before the first window; every window the toolkit makes
// afterwards carries it.

#include <string>
#include <vector>

namespace glow {

struct GlowWindowIdentity {
    // WM_CLASS: the instance name (by custom the program's command name) and
    // the class name (by custom capitalised); a desktop entry names the
    // class in StartupWMClass.
    std::string instanceName;
    std::string className;
    // _NET_WM_ICON: one or more pictures, each its width, its height, then
    // width x height pixels row by row from the top, each 0xAARRGGBB
    // (alpha not premultiplied). Xlib takes 32-bit property items as long.
    std::vector<unsigned long> icon;
};

// Later windows carry this identity; the windows already made keep theirs.
void setWindowIdentity(GlowWindowIdentity identity);

// The toolkit's windows made from now on, but the owner itself, are utility
// windows of the owner (an X window: GlowWindow::xWindow): transient for it
// (WM_TRANSIENT_FOR) and of type _NET_WM_WINDOW_TYPE_UTILITY, so that a
// window manager keeps them above it and gives them no taskbar entry.
void makeLaterWindowsUtilitiesOf(unsigned long ownerXWindow);

// Around glutCreateWindow in a window's construction: the identity set goes
// on the window GLUT creates next, before GLUT maps it (window_identity.cpp
// says how). identifyNewWindow, right after glutCreateWindow, sets it late
// if the map went past unseen. Nothing is set before setWindowIdentity.
//
// `xGravity` (an X window gravity, NorthWestGravity and so on) goes with it
// into the window's WM_NORMAL_HINTS: the corner of the window that its
// position places, which a window manager keeps there when it adds a frame.
// A popup menu's window is made override-redirect (and typed a popup menu)
// before its map; the late path cannot do that.
void identifyNextWindow(int xGravity, bool popupMenu = false);
void identifyNewWindow();

} // namespace glow
