#pragma once

#include <GL/gl.h>

#include <map>
#include <string>

#include "render/texture_pipeline.h"

// The process-wide registry of OpenGL texture objects, keyed by texture name.
// An id of 0 means the name was looked up but has no texture (never loaded, or
// its last load failed). Entries are never removed and a non-zero id never
// changes; texture objects live until the process ends, in the one GL context
// every window draws with, so any window may be current at a load (the upload
// needs one to be).
struct TextureLibrary {
    // Keys compare byte by byte, case-sensitively.
    std::map<std::string, GLuint> textures;
    // Why the last call of load() failed, as its error line gives it; empty
    // when that call succeeded or found the name already loaded.
    std::string lastFailure;

    // Created empty on the first call; never destroyed.
    static TextureLibrary& instance();

    // True when the name has an entry, whatever its id. Inserts nothing.
    bool contains(const std::string& name) const;

    // Loads the image at `path` into a new texture stored under `name`, unless
    // the name already holds a non-zero id (then nothing is read and no GL call
    // is made). Returns the id now stored; 0 after a failure, which prints one
    // "SOIL loading error: '<reason>'" line on standard output.
    GLuint load(const std::string& path, const std::string& name);
    // The same, with the decoding and the arithmetic of the load (no GL) run
    // through `runStage`, which may hand them to another thread.
    GLuint load(const std::string& path, const std::string& name, const CpuStageRunner& runStage);

    // Binds the name's texture (0 when it has none, creating the entry) and sets
    // the texturing parameters on it: modulate, trilinear minification, linear
    // magnification, GL_CLAMP on both axes.
    void bind(const std::string& name);
};
