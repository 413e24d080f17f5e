// One image file made into a texture the way "Load Texture" makes it (image
// check, SOIL, second decoder, prepared levels, upload), once, then the
// program ends: run under /usr/bin/time -v for the peak resident memory of
// one load. Needs $DISPLAY (Xvfb will do).
//   /usr/bin/time -v veldrune-load-peak image.png

#include <GL/freeglut.h>

#include <cstdio>

#include "render/texture_library.h"

int main(int argc, char** argv) {
    glutInit(&argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s IMAGE\n", argv[0]);
        return 2;
    }
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGBA);
    glutInitWindowSize(64, 64);
    glutCreateWindow("veldrune-load-peak");
    const GLuint id = TextureLibrary::instance().load(argv[1], argv[1]);
    std::printf("texture %u\n", id);
    return id != 0 ? 0 : 1;
}
