#pragma once

#include <vector>

// The program's icon for its windows' _NET_WM_ICON: the pictures of
// desktop/icons that a taskbar or a window switcher shows (16 to 64 pixels;
// the desktop entry's icon theme serves larger ones), each as its width, its
// height and its pixels 0xAARRGGBB row by row from the top. Built into the
// program, so an installed copy and one run from its build folder show the
// same. Empty if a picture cannot be decoded.
std::vector<unsigned long> windowIconProperty();
