#include "render/texture_upload.h"

#include <cstdio>
#include <cstring>

// The GL side of a texture load: what the context offers, and the upload of
// prepared levels. Runs on the thread whose context is current.

namespace {

constexpr GLenum kDxt1 = 0x83F0; // GL_COMPRESSED_RGB_S3TC_DXT1_EXT
constexpr GLenum kDxt5 = 0x83F3; // GL_COMPRESSED_RGBA_S3TC_DXT5_EXT

GLenum uncompressedFormat(int channels) {
    switch (channels) {
    case 1:
        return GL_LUMINANCE;
    case 2:
        return GL_LUMINANCE_ALPHA;
    case 3:
        return GL_RGB;
    default:
        return GL_RGBA;
    }
}

} // namespace

TextureCaps queryTextureCaps() {
    TextureCaps caps;
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    caps.maxTextureSize = maxSize;
    const auto* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // A plain substring search of the whole list.
    caps.s3tc = extensions != nullptr &&
                std::strstr(extensions, "GL_EXT_texture_compression_s3tc") != nullptr;
    return caps;
}

namespace {

// The levels are tightly packed rows from their first byte: a row of an
// uncompressed level is width x channels bytes, which is often not a multiple
// of 4 (a 2 x 2 grey level has rows of 2), so the upload reads them with an
// alignment of 1; GL's default of 4 would read each row from a padded start
// and run past the end of the level. Every window draws with one context, and
// another may have left the unpack state otherwise, so the upload sets all of
// it and puts back what it found. (Compressed uploads ignore it.)
class TightUnpackState {
  public:
    TightUnpackState() {
        glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
        glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
        glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    }
    ~TightUnpackState() { glPopClientAttrib(); }
    TightUnpackState(const TightUnpackState&) = delete;
    TightUnpackState& operator=(const TightUnpackState&) = delete;
};

// Errors left by earlier calls are not the upload's.
void clearGlErrors() {
    while (glGetError() != GL_NO_ERROR) {
    }
}

} // namespace

GLuint uploadTexture(const PreparedTexture& texture, std::string* failure) {
    clearGlErrors();
    const TightUnpackState unpack;
    GLuint id = 0;
    glGenTextures(1, &id);
    if (id == 0) {
        if (failure != nullptr) {
            *failure = kNoContextFailure;
        }
        return 0;
    }
    const GLenum format = uncompressedFormat(texture.channels);
    const GLenum dxt = texture.channels % 2 == 1 ? kDxt1 : kDxt5;
    glBindTexture(GL_TEXTURE_2D, id);
    GLint level = 0;
    for (const TextureLevel& l : texture.levels) {
        if (texture.compressed) {
            glCompressedTexImage2D(GL_TEXTURE_2D, level, dxt, l.width, l.height, 0,
                                   static_cast<GLsizei>(l.bytes.size()), l.bytes.data());
        } else {
            glTexImage2D(GL_TEXTURE_2D, level, static_cast<GLint>(format), l.width, l.height, 0,
                         format, GL_UNSIGNED_BYTE, l.bytes.data());
        }
        ++level;
    }
    setTextureParameters();
    // What GL holds is judged, not what was handed to it: a texture whose
    // first level has no texels draws as no texture at all.
    GLint firstWidth = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &firstWidth);
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR || firstWidth <= 0) {
        glBindTexture(GL_TEXTURE_2D, 0);
        glDeleteTextures(1, &id);
        if (failure != nullptr) {
            char text[64];
            std::snprintf(text, sizeof text, "OpenGL refused the texture (error 0x%04X)",
                          static_cast<unsigned int>(error));
            *failure = error != GL_NO_ERROR ? text : "The image has no texels";
        }
        return 0;
    }
    return id;
}

void setTextureParameters() {
    // The enumerations travel through the float forms of the calls.
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    static_cast<GLfloat>(GL_LINEAR_MIPMAP_LINEAR));
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLfloat>(GL_LINEAR));
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLfloat>(GL_CLAMP));
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLfloat>(GL_CLAMP));
}
