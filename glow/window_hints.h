#pragma once
// What a window tells the window manager about itself beyond what GLUT says:
// a size that cannot be changed, and a title in UTF-8. Each acts on an X
// window of ours, on the display of the current GL context; nothing happens
// without one.

#include <string_view>

namespace glow {

// WM_NORMAL_HINTS: the minimum and the maximum size both width x height, so
// that a window manager offers no resizing or maximizing. The hints GLUT and
// the toolkit set before (position, gravity) are kept.
void fixWindowSize(unsigned long xWindow, int width, int height);

// _NET_WM_NAME and _NET_WM_ICON_NAME as UTF8_STRING: the title as it is,
// where GLUT's WM_NAME can only carry Latin-1.
void setUtf8Title(unsigned long xWindow, std::string_view title);

} // namespace glow
