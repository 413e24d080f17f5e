#include "glow/glyph_atlas.h"

#include <GL/gl.h>

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "glow/text_state.h"

namespace glow {

namespace {

// Empty texels around each glyph, so that no neighbour bleeds in.
constexpr int padding = 1;

struct AtlasGlyph {
    int x = 0, y = 0; // texels of its top-left corner
    int width = 0, height = 0;
    int left = 0, top = 0; // from the pen position, top upwards
    bool drawn = false;    // false for a glyph with no picture
};

} // namespace

// Glyphs are put in rows (shelves) from the top left; when the texture is
// full it is emptied and filled again from the glyphs asked for next.
struct GlowAtlasState {
    GLuint texture = 0;
    int shelfX = padding;
    int shelfY = padding;
    int shelfHeight = 0;
    std::unordered_map<unsigned long long, AtlasGlyph> glyphs;
    GlowGlyphImage scratch;
};

namespace {

GlowAtlasState& atlas() {
    GlowTextState& text = textState();
    if (!text.atlas) {
        text.atlas = new GlowAtlasState;
        glGenTextures(1, &text.atlas->texture);
        glBindTexture(GL_TEXTURE_2D, text.atlas->texture);
        // Glyphs are drawn texel for pixel, at whole pixels.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
        const std::vector<unsigned char> empty(static_cast<size_t>(atlasSize) * atlasSize, 0);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA8, atlasSize, atlasSize, 0, GL_ALPHA,
                     GL_UNSIGNED_BYTE, empty.data());
    }
    return *text.atlas;
}

// Room for a w x h glyph, or false when the texture is full.
bool reserve(GlowAtlasState& a, int w, int h, int& x, int& y) {
    if (w + 2 * padding > atlasSize || h + 2 * padding > atlasSize)
        return false;
    if (a.shelfX + w + padding > atlasSize) {
        a.shelfY += a.shelfHeight + padding;
        a.shelfX = padding;
        a.shelfHeight = 0;
    }
    if (a.shelfY + h + padding > atlasSize)
        return false;
    x = a.shelfX;
    y = a.shelfY;
    a.shelfX += w + padding;
    a.shelfHeight = std::max(a.shelfHeight, h);
    return true;
}

// The glyph in the atlas, rendered and uploaded on first use; null when
// there is no room even in an emptied atlas.
const AtlasGlyph* cached(GlowAtlasState& a, const GlowFontMetrics& font, const GlowPlacedGlyph& g) {
    const unsigned long long key = font.glyphKey(g);
    if (auto it = a.glyphs.find(key); it != a.glyphs.end())
        return &it->second;
    AtlasGlyph entry;
    if (font.render(g, a.scratch)) {
        const GlowGlyphImage& image = a.scratch;
        if (!reserve(a, image.width, image.height, entry.x, entry.y))
            return nullptr;
        entry.width = image.width;
        entry.height = image.height;
        entry.left = image.left;
        entry.top = image.top;
        entry.drawn = true;
        glTexSubImage2D(GL_TEXTURE_2D, 0, entry.x, entry.y, image.width, image.height, GL_ALPHA,
                        GL_UNSIGNED_BYTE, image.coverage.data());
    }
    return &a.glyphs.emplace(key, entry).first->second;
}

void emptyAtlas(GlowAtlasState& a) {
    a.glyphs.clear();
    a.shelfX = a.shelfY = padding;
    a.shelfHeight = 0;
}

} // namespace

void drawTextLine(const GlowFontMetrics& font, int x, int baseline, std::string_view line,
                  unsigned char r, unsigned char g, unsigned char b) {
    const GlowShapedLine& shaped = font.shape(line);
    if (shaped.glyphs.empty())
        return;
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    // Rows of coverage are tightly packed.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    GlowAtlasState& a = atlas();
    glBindTexture(GL_TEXTURE_2D, a.texture);
    // Every glyph of the line is in the atlas before the first is drawn, so
    // that emptying a full atlas loses none of them.
    bool complete = true;
    for (const GlowPlacedGlyph& glyph : shaped.glyphs)
        complete = complete && cached(a, font, glyph) != nullptr;
    if (!complete) {
        emptyAtlas(a);
        for (const GlowPlacedGlyph& glyph : shaped.glyphs)
            cached(a, font, glyph);
    }
    glPopClientAttrib();

    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor3ub(r, g, b);
    constexpr float texel = 1.0f / atlasSize;
    glBegin(GL_QUADS);
    for (const GlowPlacedGlyph& glyph : shaped.glyphs) {
        const auto it = a.glyphs.find(font.glyphKey(glyph));
        if (it == a.glyphs.end() || !it->second.drawn)
            continue;
        const AtlasGlyph& e = it->second;
        const int left = x + glyph.x + e.left;
        const int top = baseline - glyph.y - e.top;
        const float u0 = e.x * texel, v0 = e.y * texel;
        const float u1 = (e.x + e.width) * texel, v1 = (e.y + e.height) * texel;
        glTexCoord2f(u0, v0);
        glVertex2i(left, top);
        glTexCoord2f(u1, v0);
        glVertex2i(left + e.width, top);
        glTexCoord2f(u1, v1);
        glVertex2i(left + e.width, top + e.height);
        glTexCoord2f(u0, v1);
        glVertex2i(left, top + e.height);
    }
    glEnd();
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
}

} // namespace glow
