/*
 * Strips -iconic from the command line, then iconifies windows opened before the main loop and
 * remembers their numbers until queried or forgotten.
 */
#include "glow/iconic_start.h"

#include <GL/freeglut.h>

#include <cstring>

#include "glow/toolkit_state.h"

namespace glow {

void takeIconicOption(int& argc, char** argv) {
    bool found = false;
    int kept = 0;
    for (int i = 0; i < argc; ++i) {
        // Index 0 always stays: {prog, -iconic, -x} becomes {prog, -x, null}, argc 2.
        if (i > 0 && std::strcmp(argv[i], "-iconic") == 0)
            found = true;
        else
            argv[kept++] = argv[i];
    }
    for (int i = kept; i < argc; ++i)
        argv[i] = nullptr;
    argc = kept;
    toolkit().iconic.asked = found;
}

void startIconicIfAsked(int windowNumber) {
    // A window the user asks for once the loop runs opens as usual.
    if (!toolkit().iconic.asked || toolkit().windows.inMainLoop)
        return;
    // Acts on GLUT's current window, so windowNumber must be the current one.
    glutIconifyWindow();
    toolkit().iconic.windows.insert(windowNumber);
}

bool showStaysIconic(int windowNumber) {
    // Erasing answers true only once per iconified window.
    return toolkit().iconic.windows.erase(windowNumber) != 0;
}

void forgetIconic(int windowNumber) {
    toolkit().iconic.windows.erase(windowNumber);
}

} // namespace glow
