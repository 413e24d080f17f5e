#include "render/texture_library.h"

#include "images/fallback_decoder.h"
#include "images/image_check.h"
#include "images/radiance_decoder.h"

#include <cstdio>
#include <exception>
#include <memory>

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

namespace {

void prepareStages(TextureLoadWork& work) {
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
    if (work.caps.maxTextureSize <= 0) {
        work.failure = kNoContextFailure;
        return;
    }
    // Radiance files are decoded by our own decoder, in a quarter of the
    // memory SOIL takes, to the bytes SOIL makes of them.
    FallbackImage image;
    if (isRadianceFile(work.path)) {
        image = decodeRadianceFile(work.path);
    }
    if (!image.attempted) {
        // SOIL decodes; the pipeline makes the levels SOIL would make of it.
        const TextureLoad soil =
            prepareTextureFile(work.path, work.caps, work.texture, &work.cancel);
        if (soil.failure.empty() || soil.cancelled) {
            return;
        }
        // A valid variant SOIL does not read (or reads as an image of no
        // texels) goes through the second decoder; its pixels are prepared
        // the same way.
        if (cancelled()) {
            return;
        }
        image = decodeFallbackFile(work.path);
        if (!image.attempted) {
            work.failure = soil.failure;
            return;
        }
    }
    // Pixels past the size limits are never uploaded, whichever decoder made them.
    work.failure = image.decoded() ? decodedSizeRejection(image.width, image.height, image.channels)
                                   : image.reason;
    if (!work.failure.empty() || cancelled()) {
        return;
    }
    // The decoded image is let go of as soon as prepareTexture reads it no more.
    work.failure = preparePixels(image.pixels.data(), image.width, image.height, image.channels,
                                 work.caps, work.texture, &work.cancel, TextureWorkers::shared(),
                                 [&image] { image.pixels.clear(); })
                       .failure;
}

} // namespace

// Whatever thread runs it, nothing escapes: a stage that throws (out of
// memory in the second decoder, say) fails the load with its text.
void prepareLoad(TextureLoadWork& work) {
    try {
        prepareStages(work);
    } catch (const std::exception& error) {
        work.failure = std::string("The image could not be decoded: ") + error.what();
    } catch (...) {
        work.failure = "The image could not be decoded";
    }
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
