#include "render/texture_library.h"

#include <cstdio>
#include <memory>

#include "render/texture_upload.h"

namespace {

// Flushed at once so that the line is seen in order even when standard output
// is a pipe (block-buffered).
void reportLoadError(const std::string& reason) {
    std::printf("SOIL loading error: '%s'\n", reason.c_str());
    std::fflush(stdout);
}

} // namespace

TextureLibrary& TextureLibrary::instance() {
    static TextureLibrary* library = new TextureLibrary();
    return *library;
}

bool TextureLibrary::contains(const std::string& name) const {
    return textures.find(name) != textures.end();
}

GLuint TextureLibrary::load(const std::string& path, const std::string& name) {
    const std::unique_ptr<TextureLoadWork> work = startLoad(path, name);
    prepareLoad(*work);
    return finishLoad(*work).id;
}

std::unique_ptr<TextureLoadWork> TextureLibrary::startLoad(const std::string& path,
                                                           const std::string& name) {
    auto work = std::make_unique<TextureLoadWork>();
    work->path = path;
    work->name = name;
    work->alreadyLoaded = textures[name] != 0;
    if (!work->alreadyLoaded) {
        work->caps = queryTextureCaps();
    }
    return work;
}

TextureLoadResult TextureLibrary::finishLoad(TextureLoadWork& work) {
    TextureLoadResult result;
    if (work.alreadyLoaded) {
        // A non-zero id never changes.
        result.id = textures[work.name];
        return result;
    }
    result.contentHash = work.contentHash;
    if (work.cancel.load(std::memory_order_relaxed)) {
        result.cancelled = true;
        std::printf("texture load cancelled: '%s'\n", work.path.c_str());
        std::fflush(stdout);
    } else if (work.failure.empty()) {
        glEnable(GL_TEXTURE_2D);
        result.id = uploadTexture(work.texture, &work.failure);
    }
    glDisable(GL_TEXTURE_2D);
    if (result.cancelled) {
        return result;
    }
    if (result.id == 0) {
        reportLoadError(work.failure);
        result.failure = work.failure;
        return result;
    }
    // Looked up again: the map may have grown since the load started.
    textures[work.name] = result.id;
    return result;
}

void TextureLibrary::bind(const std::string& name) {
    const GLuint id = textures[name];
    glBindTexture(GL_TEXTURE_2D, id);
    // The enumeration travels through the float form of the call.
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, static_cast<GLfloat>(GL_MODULATE));
    setTextureParameters();
}
