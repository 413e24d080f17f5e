#include "render/texture_library.h"

#include "images/fallback_decoder.h"
#include "images/image_check.h"

#include <cstdio>

namespace {

// Flushed at once so that the line is seen in order even when standard output
// is a pipe (block-buffered). SOIL leaves its text null after some corrupt
// JPEG streams, and a null %s is undefined.
void reportLoadError(const char* reason, std::string& failure) {
    failure = reason != nullptr ? reason : "unknown error";
    std::printf("SOIL loading error: '%s'\n", failure.c_str());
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
    return load(path, name, runInPlace);
}

GLuint TextureLibrary::load(const std::string& path, const std::string& name,
                            const CpuStageRunner& runStage) {
    lastFailure.clear();
    GLuint& id = textures[name];
    if (id != 0) {
        return id;
    }
    glEnable(GL_TEXTURE_2D);
    // SOIL trusts the sizes written in a file; one that would crash, hang or
    // exhaust it is refused here, with the reason in place of SOIL's text.
    const std::string rejection = imageFileRejection(path);
    if (!rejection.empty()) {
        reportLoadError(rejection.c_str(), lastFailure);
        return 0;
    }
    // SOIL decodes; the pipeline makes the texture SOIL would make of it.
    const TextureLoad loaded = loadTextureFile(path, runStage);
    GLuint created = loaded.id;
    if (created == 0) {
        // A valid variant SOIL does not read (or reads as an image of no
        // texels) goes through the second decoder; its pixels are made into
        // a texture by the same pipeline.
        const std::string soilReason = loaded.failure;
        // Decoding a photograph takes as long here as in SOIL: off the event
        // thread as well.
        FallbackImage image;
        runStage([&image, &path] { image = decodeFallbackFile(path); });
        if (!image.attempted) {
            reportLoadError(soilReason.empty() ? nullptr : soilReason.c_str(), lastFailure);
            return 0;
        }
        // Pixels past the size limits are never uploaded, whichever decoder made them.
        const std::string reason =
            image.decoded() ? decodedSizeRejection(image.width, image.height, image.channels)
                            : image.reason;
        if (!reason.empty()) {
            reportLoadError(reason.c_str(), lastFailure);
            return 0;
        }
        const TextureLoad made = createTextureFromPixels(image.pixels.data(), image.width,
                                                         image.height, image.channels, runStage);
        if (made.id == 0) {
            reportLoadError(made.failure.c_str(), lastFailure);
            return 0;
        }
        created = made.id;
    }
    id = created;
    glDisable(GL_TEXTURE_2D);
    return id;
}

void TextureLibrary::bind(const std::string& name) {
    const GLuint id = textures[name];
    glBindTexture(GL_TEXTURE_2D, id);
    // The enumeration travels through the float form of the call.
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, static_cast<GLfloat>(GL_MODULATE));
    setTextureParameters();
}
