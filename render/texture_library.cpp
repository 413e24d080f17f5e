#include "render/texture_library.h"

#include <SOIL/SOIL.h>

#include "images/fallback_decoder.h"
#include "images/image_check.h"
#include "images/radiance_decoder.h"

#include <cstdio>

namespace {

// Mipmaps (which the trilinear minification needs, and which also rescale the
// image to power-of-two sides), premultiplied alpha, rows flipped so t = 1 is
// the image's top row, DXT compression where the driver offers it, colours
// kept in the NTSC-safe range.
constexpr unsigned int kLoadFlags = SOIL_FLAG_MIPMAPS | SOIL_FLAG_MULTIPLY_ALPHA |
                                    SOIL_FLAG_INVERT_Y | SOIL_FLAG_COMPRESS_TO_DXT |
                                    SOIL_FLAG_NTSC_SAFE_RGB;
static_assert(kLoadFlags == 0xBA, "texture load flags changed");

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
    // Radiance files are decoded by our own decoder, in a quarter of the
    // memory SOIL takes, to the bytes SOIL makes of them.
    FallbackImage image;
    if (isRadianceFile(path)) {
        runStage([&image, &path] { image = decodeRadianceFile(path); });
    }
    GLuint created = 0;
    std::string soilReason;
    if (!image.attempted) {
        // SOIL decodes; the texture is the one SOIL makes with kLoadFlags.
        const TextureLoad loaded = loadTextureFile(path, runStage);
        created = loaded.id;
        soilReason = loaded.failure;
        // A valid variant SOIL does not read goes through the second decoder;
        // the texture is still made as SOIL makes it, with the same flags.
        // Decoding a photograph takes as long here as in SOIL: off the event
        // thread as well.
        if (created == 0) {
            runStage([&image, &path] { image = decodeFallbackFile(path); });
        }
    }
    if (created == 0) {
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
    // The enumerations travel through the float forms of the calls.
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, static_cast<GLfloat>(GL_MODULATE));
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    static_cast<GLfloat>(GL_LINEAR_MIPMAP_LINEAR));
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLfloat>(GL_LINEAR));
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLfloat>(GL_CLAMP));
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLfloat>(GL_CLAMP));
}
