/*
 * Copies the bound read buffer into `pixels`, resized to fit.
 */
#include "app/session_readback.h"

#include <GL/gl.h>

namespace {

constexpr int kBgraBytes = 4;

} // namespace

void readBackPixels(FramePixels& pixels, int width, int height) {
    pixels.width = width;
    pixels.height = height;
    pixels.bgra = true;
    pixels.bytes.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                        kBgraBytes);
    GLint packAlignment = 0;
    // An alignment of 8 would pad a 3-pixel row from 12 bytes to 16; the caller's setting is put
    // back after.
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, pixels.bytes.data());
    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
}
