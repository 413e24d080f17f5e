#pragma once

#include <GL/gl.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "render/texture_load.h"

// How a load ended.
struct TextureLoadResult {
    // The id now stored under the name; 0 after a failure or a cancel.
    GLuint id = 0;
    // Why it failed, as its error line gives it; empty after a success or a
    // cancel.
    std::string failure;
    bool cancelled = false;
    // The hash of the bytes the texture was made of (TextureLoadWork's);
    // 0 when nothing was read.
    std::uint64_t contentHash = 0;
};

// The process-wide registry of OpenGL texture objects, keyed by texture name.
// An id of 0 means the name was looked up but has no texture (never loaded, or
// its last load failed). Entries are never removed and a non-zero id never
// changes; texture objects live until the process ends, in the one GL context
// every window draws with, so any window may be current at a load (the upload
// needs one to be).
struct TextureLibrary {
    // Keys compare byte by byte, case-sensitively.
    std::map<std::string, GLuint> textures;

    // Created empty on the first call; never destroyed.
    static TextureLibrary& instance();

    // True when the name has an entry, whatever its id. Inserts nothing.
    bool contains(const std::string& name) const;

    // Loads the image at `path` into a new texture stored under `name`, unless
    // the name already holds a non-zero id (then nothing is read and no GL call
    // is made). Returns the id now stored; 0 after a failure, which prints one
    // "SOIL loading error: '<reason>'" line on standard output. The three
    // stages of a load, run in place: startLoad, prepareLoad
    // (render/texture_load.h), finishLoad.
    GLuint load(const std::string& path, const std::string& name);

    // Stage 1, on the event thread: inserts the name (id 0) when missing and
    // reads what the current context offers a new texture.
    std::unique_ptr<TextureLoadWork> startLoad(const std::string& path, const std::string& name);
    // Stage 3, on the event thread, once prepareLoad has returned: uploads the
    // levels and stores the id, or prints the failure's line; a cancelled
    // load uploads nothing and prints "texture load cancelled: '<path>'".
    // Texturing is off afterwards on every path.
    TextureLoadResult finishLoad(TextureLoadWork& work);

    // Binds the name's texture (0 when it has none, creating the entry) and sets
    // the texturing parameters on it: modulate, trilinear minification, linear
    // magnification, GL_CLAMP on both axes.
    void bind(const std::string& name);
};
