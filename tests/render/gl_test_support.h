#pragma once

#include <GL/freeglut.h>

// One GLUT window per test binary, positioned at the screen origin so that
// screen and window pixels agree; its GL context is made current on each call.
inline int makeTestContextCurrent(int width = 64, int height = 64) {
    static int window = 0;
    if (window == 0) {
        int argc = 1;
        char program[] = "veldrune-test";
        char* argv[] = {program, nullptr};
        glutInit(&argc, argv);
        glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGBA | GLUT_ALPHA | GLUT_DEPTH);
        glutInitWindowSize(width, height);
        glutInitWindowPosition(0, 0);
        window = glutCreateWindow("veldrune-test");
        glutDisplayFunc([] {});
    }
    glutSetWindow(window);
    return window;
}
