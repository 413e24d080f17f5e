#pragma once

// The main window's size and position when it opens, in screen pixels. A
// position of -1 leaves placement to the window system.
struct WindowPlacement {
    int x = -1;
    int y = -1;
    int width = 640;
    int height = 480;
};
