#pragma once

#include <GL/gl.h>

#include <atomic>
#include <functional>
#include <string>

#include "render/texture_prepare.h"

// A texture load in two stages, giving the texels SOIL 1.07 gives with the
// library's flags, byte for byte, in a fraction of its time:
//   1. decoding (SOIL) and prepareTexture (texture_prepare.h): no GL call, so
//      they may run on a worker thread; the arithmetic is shared out over
//      TextureWorkers (one thread a core).
//   2. uploadTexture (texture_upload.cpp): the GL calls, on the thread whose
//      context is current.
// What the first stage needs of the context is read before it, on the event
// thread: queryTextureCaps.

TextureCaps queryTextureCaps();

// Without a current context GL answers nothing and makes no texture.
inline constexpr const char* kNoContextFailure =
    "Failed to generate an OpenGL texture name; missing OpenGL context?";

// A new texture object holding the levels, with the parameters of
// setTextureParameters; it is left bound to GL_TEXTURE_2D. 0 when no texture
// object could be made, GL refused a level or the first level holds no
// texels (then nothing is left of it, and `failure`, when given, says why).
GLuint uploadTexture(const PreparedTexture& texture, std::string* failure = nullptr);

// Trilinear minification, linear magnification and GL_CLAMP on both axes, on
// the texture bound to GL_TEXTURE_2D.
void setTextureParameters();

// Runs a piece of work that uses no GL to its end before returning; it may
// hand the work to another thread and wait in its own way. The work throws
// nothing.
using CpuStageRunner = std::function<void(const std::function<void()>& work)>;

// Runs the work on the calling thread.
void runInPlace(const std::function<void()>& work);

struct TextureLoad {
    GLuint id = 0;          // 0 on failure
    std::string failure;    // what went wrong, in words (SOIL's text where SOIL gave one)
    bool cancelled = false; // the cancel flag stopped it (failure "cancelled")
};

// The first stage of a load, on any thread (no GL): decodes the file with SOIL
// and prepares its levels for `caps` into `texture`. The result's id is 0;
// its failure is empty on success. A SOIL result without texels is a failure.
// When `*cancel` is set, the preparation stops at its next stage boundary
// (cancelled). An exception of a stage (std::bad_alloc) fails it with its text.
// SOIL's image is freed as soon as prepareTexture reads it no more.
TextureLoad prepareTextureFile(const std::string& path, const TextureCaps& caps,
                               PreparedTexture& texture, const std::atomic<bool>* cancel = nullptr,
                               TextureWorkers& workers = TextureWorkers::shared());
// The same for pixels decoded elsewhere (rows top first); `pixelsRead` is
// called as prepareTexture calls it, for the caller to free them.
TextureLoad preparePixels(const unsigned char* pixels, int width, int height, int channels,
                          const TextureCaps& caps, PreparedTexture& texture,
                          const std::atomic<bool>* cancel = nullptr,
                          TextureWorkers& workers = TextureWorkers::shared(),
                          const std::function<void()>& pixelsRead = {});

// Decodes the file with SOIL and makes its texture as above; the decoding and
// the arithmetic run through `runStage`, the GL calls on the caller's thread.
// A SOIL result without texels is a failure. When `*cancel` is set, the load
// stops at the next stage boundary and nothing is uploaded. An exception of a
// stage (std::bad_alloc) fails the load with its text.
TextureLoad loadTextureFile(const std::string& path, const CpuStageRunner& runStage,
                            const std::atomic<bool>* cancel = nullptr,
                            TextureWorkers& workers = TextureWorkers::shared());

// The same for pixels decoded elsewhere (rows top first).
TextureLoad createTextureFromPixels(const unsigned char* pixels, int width, int height,
                                    int channels, const CpuStageRunner& runStage,
                                    const std::atomic<bool>* cancel = nullptr,
                                    TextureWorkers& workers = TextureWorkers::shared());
