#pragma once

// The GL side of a texture load, on the thread whose context is current:
// what the context offers a new texture (read before the middle stage,
// render/texture_load.h), and the upload of the levels it prepared.

#include <GL/gl.h>

#include <string>

#include "render/texture_load.h"

TextureCaps queryTextureCaps();

// A new texture object holding the levels, with the parameters of
// setTextureParameters; it is left bound to GL_TEXTURE_2D. 0 when no texture
// object could be made, GL refused a level or the first level holds no
// texels (then nothing is left of it, and `failure`, when given, says why).
GLuint uploadTexture(const PreparedTexture& texture, std::string* failure = nullptr);

// Trilinear minification, linear magnification and GL_CLAMP on both axes, on
// the texture bound to GL_TEXTURE_2D.
void setTextureParameters();
