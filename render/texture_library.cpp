#include "render/texture_library.h"

#include <SOIL/SOIL.h>

#include "images/fallback_decoder.h"
#include "images/image_check.h"

#include <cstdio>
#include <memory>

namespace {

// Without a current context GL answers nothing and makes no texture.
constexpr const char* kNoContext =
    "Failed to generate an OpenGL texture name; missing OpenGL context?";
// SOIL leaves its text null after some corrupt JPEG streams.
constexpr const char* kUnknown = "unknown error";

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
    return loadInPlace(path, name).id;
}

TextureLoadResult TextureLibrary::loadInPlace(const std::string& path, const std::string& name) {
    const std::unique_ptr<TextureLoadWork> work = startLoad(path, name);
    prepareLoad(*work);
    return finishLoad(*work);
}

std::unique_ptr<TextureLoadWork> TextureLibrary::startLoad(const std::string& path,
                                                           const std::string& name) {
    auto work = std::make_unique<TextureLoadWork>();
    work->path = path;
    work->name = name;
    work->loaded = textures[name];
    if (work->loaded == 0) {
        work->caps = queryTextureCaps();
    }
    return work;
}

void prepareLoad(TextureLoadWork& work) {
    if (work.loaded != 0) {
        return;
    }
    const auto cancelled = [&work] { return work.cancel.load(std::memory_order_relaxed); };
    // SOIL trusts the sizes written in a file; one that would crash, hang or
    // exhaust it is refused here, with the reason in place of SOIL's text.
    work.failure = imageFileRejection(work.path);
    if (!work.failure.empty() || cancelled()) {
        return;
    }
    int width = 0, height = 0, channels = 0;
    unsigned char* pixels =
        SOIL_load_image(work.path.c_str(), &width, &height, &channels, SOIL_LOAD_AUTO);
    if (pixels != nullptr) {
        if (work.caps.maxTextureSize <= 0) {
            work.failure = kNoContext;
        } else if (!cancelled()) {
            work.texture = prepareTexture(pixels, width, height, channels, work.caps);
        }
        SOIL_free_image_data(pixels);
        return;
    }
    // A valid variant SOIL does not read goes through the second decoder;
    // the texture is still made as SOIL makes it.
    const char* soilReason = SOIL_last_result();
    if (cancelled()) {
        return;
    }
    const FallbackImage image = decodeFallbackFile(work.path);
    if (!image.attempted) {
        work.failure = soilReason != nullptr && soilReason[0] != '\0' ? soilReason : kUnknown;
        return;
    }
    // Pixels past the size limits are never uploaded, whichever decoder made them.
    work.failure = image.decoded() ? decodedSizeRejection(image.width, image.height, image.channels)
                                   : image.reason;
    if (!work.failure.empty() || cancelled()) {
        return;
    }
    if (work.caps.maxTextureSize <= 0) {
        work.failure = kNoContext;
        return;
    }
    work.texture =
        prepareTexture(image.pixels.data(), image.width, image.height, image.channels, work.caps);
}

TextureLoadResult TextureLibrary::finishLoad(TextureLoadWork& work) {
    TextureLoadResult result;
    if (work.loaded != 0) {
        result.id = work.loaded;
        return result;
    }
    if (work.cancel.load(std::memory_order_relaxed)) {
        result.cancelled = true;
        std::printf("texture load cancelled: '%s'\n", work.path.c_str());
        std::fflush(stdout);
    } else if (work.failure.empty()) {
        glEnable(GL_TEXTURE_2D);
        result.id = uploadTexture(work.texture);
        if (result.id == 0) {
            work.failure = kNoContext;
        }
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
    // The enumerations travel through the float forms of the calls.
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, static_cast<GLfloat>(GL_MODULATE));
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    static_cast<GLfloat>(GL_LINEAR_MIPMAP_LINEAR));
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLfloat>(GL_LINEAR));
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLfloat>(GL_CLAMP));
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLfloat>(GL_CLAMP));
}
