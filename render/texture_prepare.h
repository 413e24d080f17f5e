#pragma once

// The arithmetic of a texture load, with no GL call, so that it may run off
// the thread whose context is current: from the decoded image to the levels
// GL is handed, byte for byte those SOIL 1.07 makes with the library's flags
// (mipmaps, premultiplied alpha, rows flipped, DXT where the driver has it,
// NTSC-safe colours). The stages, each in a file of its own:
//   safe_rows.h      flip, NTSC-safe colours, premultiplied alpha
//   rescaled_rows.h  bilinear rescale to power-of-two sides
//   mipmap_sums.h    reduction to the driver's limit, mipmap block sums
//   dxt_blocks.h     DXT1 / DXT5 compression
// shared out over TextureWorkers.

#include <atomic>
#include <functional>
#include <vector>

#include "render/texture_workers.h"

// What the current GL context offers a new texture (read with it current).
struct TextureCaps {
    int maxTextureSize = 0;
    // GL_EXT_texture_compression_s3tc is named in the extension string.
    bool s3tc = false;
};

// One mipmap level as it is handed to GL: DXT blocks when compressed, else
// rows of `channels` bytes a texel, bottom row first, tightly packed.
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

// Thrown by prepareTexture when its cancel flag is found set between stages.
struct TextureLoadCancelled {};

// The word for a load that was cancelled, wherever one is told (a session
// records it as the load's outcome).
inline constexpr const char* kLoadCancelled = "cancelled";

// The levels SOIL would upload for an image of `channels` (1 grey, 2 grey and
// alpha, 3 RGB, 4 RGBA) bytes a texel, rows top first; `caps.maxTextureSize`
// is positive. Between stages (levels 0 and 1, made in one pass; each
// further level) it looks at `cancel` and throws TextureLoadCancelled when
// that is set. Any exception of a stage (std::bad_alloc) reaches the caller
// once every worker has stopped. `pixelsRead`, when given, is called once the
// pixels are read no more: when levels 0 and 1 are made, before any smaller
// level (or, for an image too large for the driver, once it is made whole at
// power-of-two sides, before it is shrunk). The caller may free them there,
// so that the image is not held while the smaller levels are made. It is not
// called when a stage fails or the load is cancelled first.
PreparedTexture prepareTexture(const unsigned char* pixels, int width, int height, int channels,
                               const TextureCaps& caps,
                               TextureWorkers& workers = TextureWorkers::shared(),
                               const std::atomic<bool>* cancel = nullptr,
                               const std::function<void()>& pixelsRead = {});
