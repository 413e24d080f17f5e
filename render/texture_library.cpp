#include "render/texture_library.h"

#include <SOIL/SOIL.h>

#include "images/fallback_decoder.h"
#include "images/image_check.h"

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
    GLuint created =
        SOIL_load_OGL_texture(path.c_str(), SOIL_LOAD_AUTO, SOIL_CREATE_NEW_ID, kLoadFlags);
    if (created == 0) {
        // A valid variant SOIL does not read goes through the second decoder;
        // SOIL still makes the texture, with the same flags.
        const std::string soilReason = SOIL_last_result() != nullptr ? SOIL_last_result() : "";
        const FallbackImage image = decodeFallbackFile(path);
        if (!image.attempted) {
            reportLoadError(soilReason.empty() ? nullptr : soilReason.c_str(), lastFailure);
            return 0;
        }
        if (!image.decoded()) {
            reportLoadError(image.reason.c_str(), lastFailure);
            return 0;
        }
        created = SOIL_create_OGL_texture(image.pixels.data(), image.width, image.height,
                                          image.channels, SOIL_CREATE_NEW_ID, kLoadFlags);
        if (created == 0) {
            reportLoadError(SOIL_last_result(), lastFailure);
            return 0;
        }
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
