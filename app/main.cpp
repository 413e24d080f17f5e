#include "app/cloth_window.h"

// GLUT takes the options it knows from the command line; Veldrune has none of
// its own. The window lives until the process ends inside the event loop.
int main(int argc, char** argv) {
    glow::Glow::init(argc, argv);
    new ClothWindow();
    glow::Glow::mainLoop();
}
