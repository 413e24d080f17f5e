#pragma once
// A texture's mipmap levels as GL holds them, and a level-by-level, byte-by-
// byte comparison of two textures.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

// SOIL uploads its tightly packed levels with whatever unpack alignment is
// current; GL's default of 4 makes it read past levels whose rows are not a
// multiple of 4 bytes (drivers without S3TC). A texture SOIL makes is a sound
// reference only after this.
inline void letSoilUploadTightRows() {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
}

// One mipmap level as GL stores it: size, internal format and bytes (the
// compressed blocks when compressed).
struct StoredLevel {
    GLint width = 0, height = 0, format = 0;
    std::vector<unsigned char> bytes;
    bool operator==(const StoredLevel&) const = default;
};

inline std::vector<StoredLevel> readLevels(GLuint id) {
    std::vector<StoredLevel> levels;
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    for (GLint index = 0;; ++index) {
        StoredLevel l;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, index, GL_TEXTURE_WIDTH, &l.width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, index, GL_TEXTURE_HEIGHT, &l.height);
        if (l.width == 0 || l.height == 0) {
            return levels;
        }
        glGetTexLevelParameteriv(GL_TEXTURE_2D, index, GL_TEXTURE_INTERNAL_FORMAT, &l.format);
        GLint compressed = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, index, GL_TEXTURE_COMPRESSED, &compressed);
        if (compressed != 0) {
            GLint size = 0;
            glGetTexLevelParameteriv(GL_TEXTURE_2D, index, GL_TEXTURE_COMPRESSED_IMAGE_SIZE, &size);
            l.bytes.resize(static_cast<std::size_t>(size));
            glGetCompressedTexImage(GL_TEXTURE_2D, index, l.bytes.data());
        } else {
            l.bytes.resize(static_cast<std::size_t>(l.width) * static_cast<std::size_t>(l.height) *
                           4);
            glGetTexImage(GL_TEXTURE_2D, index, GL_RGBA, GL_UNSIGNED_BYTE, l.bytes.data());
        }
        levels.push_back(std::move(l));
    }
}

// StoredLevel by level: same size, format and bytes; names the first level that
// differs and where.
inline void expectSameLevels(GLuint ours, GLuint soils) {
    ASSERT_NE(ours, 0u);
    ASSERT_NE(soils, 0u);
    const std::vector<StoredLevel> a = readLevels(ours);
    const std::vector<StoredLevel> b = readLevels(soils);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_FALSE(a.empty());
    for (std::size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE("mipmap level " + std::to_string(i));
        ASSERT_EQ(a[i].width, b[i].width);
        ASSERT_EQ(a[i].height, b[i].height);
        ASSERT_EQ(a[i].format, b[i].format);
        ASSERT_EQ(a[i].bytes.size(), b[i].bytes.size());
        for (std::size_t k = 0; k < a[i].bytes.size(); ++k) {
            ASSERT_EQ(+a[i].bytes[k], +b[i].bytes[k]) << "byte " << k;
        }
    }
}
