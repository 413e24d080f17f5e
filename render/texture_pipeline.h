#pragma once

#include <GL/gl.h>

#include <functional>
#include <string>
#include <vector>

// A texture load in two stages, giving the texels SOIL 1.07 gives with the
// library's flags (mipmaps, premultiplied alpha, rows flipped, DXT where the
// driver has it, NTSC-safe colours), byte for byte, in a fraction of its time:
//   1. prepareTexture: all the arithmetic, no GL call, so it may run on a
//      worker thread; it spreads its own work over two threads.
//   2. uploadTexture: the GL calls SOIL makes, on the thread whose context
//      is current.
// What the first stage needs of the context is read before it, on the event
// thread: queryTextureCaps.

// What the current GL context offers a new texture.
struct TextureCaps {
    GLint maxTextureSize = 0;
    // GL_EXT_texture_compression_s3tc is named in the extension string.
    bool s3tc = false;
};

TextureCaps queryTextureCaps();

// One mipmap level as it is handed to GL: DXT blocks when compressed, else
// rows of `channels` bytes a texel, bottom row first.
struct TextureLevel {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> bytes;
};

struct PreparedTexture {
    int channels = 0;
    bool compressed = false;
    std::vector<TextureLevel> levels;
};

// The levels SOIL would upload for an image of `channels` (1 grey, 2 grey and
// alpha, 3 RGB, 4 RGBA) bytes a texel, rows top first. Uses no GL;
// `caps.maxTextureSize` is positive (it was read with a context current).
PreparedTexture prepareTexture(const unsigned char* pixels, int width, int height, int channels,
                               const TextureCaps& caps);

// A new texture object holding the levels, with the parameters of
// setTextureParameters; it is left bound to GL_TEXTURE_2D. 0 when no texture
// object could be made or GL refused a level (then nothing is left of it, and
// `failure`, when given, says why).
GLuint uploadTexture(const PreparedTexture& texture, std::string* failure = nullptr);

// Trilinear minification, linear magnification and GL_CLAMP on both axes, on
// the texture bound to GL_TEXTURE_2D.
void setTextureParameters();

// Runs a piece of work that uses no GL to its end before returning; it may
// hand the work to another thread and wait in its own way.
using CpuStageRunner = std::function<void(const std::function<void()>& work)>;

// Runs the work on the calling thread.
void runInPlace(const std::function<void()>& work);

struct TextureLoad {
    GLuint id = 0;       // 0 on failure
    std::string failure; // SOIL's text for what went wrong
};

// Decodes the file with SOIL and makes its texture as above; the decoding and
// the arithmetic run through `runStage`, the GL calls on the caller's thread.
TextureLoad loadTextureFile(const std::string& path, const CpuStageRunner& runStage);

// The same for pixels decoded elsewhere (rows top first).
TextureLoad createTextureFromPixels(const unsigned char* pixels, int width, int height,
                                    int channels, const CpuStageRunner& runStage);
