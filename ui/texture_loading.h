#pragma once

#include <GL/gl.h>

#include <string>

// TextureLibrary::load for a file the user chose: the decoding and the
// arithmetic run on a worker thread while the event thread waits modally, so
// that our windows stay painted, input to them is held and the pointer over
// them shows that the program is busy. The GL calls stay on the event
// thread; the result and the library's entry are those of a plain load.
GLuint loadTextureKeepingWindowsAlive(const std::string& path, const std::string& name);
