#pragma once
// Textures made as the program makes them, for tests that compare them with
// SOIL's: a file through the library's three stages, and decoded pixels
// through the preparation and the upload.

#include <functional>
#include <string>

#include "render/texture_library.h"
#include "render/texture_upload.h"

// The file loaded by a library of its own through startLoad, `prepare` (the
// middle stage, by default prepareLoad itself) and finishLoad.
inline TextureLoadResult loadThroughStages(
    const std::string& path, const std::function<void(TextureLoadWork&)>& prepare =
                                 [](TextureLoadWork& work) { prepareLoad(work); }) {
    TextureLibrary library;
    const std::unique_ptr<TextureLoadWork> work = library.startLoad(path, path);
    prepare(*work);
    return library.finishLoad(*work);
}

// Pixels (rows top first) prepared for the current context and uploaded; 0
// when the upload fails.
inline GLuint textureFromPixels(const unsigned char* pixels, int width, int height, int channels) {
    const PreparedTexture texture =
        prepareTexture(pixels, width, height, channels, queryTextureCaps());
    return uploadTexture(texture);
}
