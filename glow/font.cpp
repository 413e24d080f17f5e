#include "glow/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <fontconfig/fontconfig.h>
#include <hb-ft.h>
#include <hb.h>

#include <cassert>
#include <cmath>
#include <map>
#include <memory>
#include <thread>
#include <unordered_map>

#include "glow/scale.h"
#include "glow/text.h"
#include "glow/text_state.h"

namespace glow {

namespace {

// FreeType's and HarfBuzz's (hb-ft's) positions are 26.6 fixed point.
constexpr double unitsPerPixel = 64.0;
// Shaped lines kept; past this the cache starts again (a dragged slider's
// label is a new line at every value).
constexpr size_t shapedLinesKept = 512;
// Glyph keys: pixel size, font index, glyph index.
constexpr int fontKeyShift = 32;
constexpr int sizeKeyShift = 48;
constexpr char32_t replacementCharacter = 0xFFFD;

int pixels(long units) {
    return static_cast<int>(std::lround(static_cast<double>(units) / unitsPerPixel));
}

struct OpenFont {
    FT_Face face = nullptr;
    hb_font_t* shaper = nullptr;
    bool tried = false;
};

struct TransparentHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

struct SizedFonts {
    std::vector<OpenFont> fonts; // by index into the fontconfig list
    int ascent = 0;
    int lineHeight = 0;
    std::unordered_map<std::string, GlowShapedLine, TransparentHash, std::equal_to<>> shaped;
};

} // namespace

struct GlowFontState {
    // Reads fontconfig's configuration and list while GLUT starts; nothing
    // else touches the fields below until it has been joined.
    std::thread loader;
    FT_Library library = nullptr;
    FcFontSet* list = nullptr;        // sans-serif, best first
    std::vector<FcCharSet*> coverage; // per font, owned by `list`
    std::map<int, SizedFonts> bySize; // by pixel size
    hb_buffer_t* buffer = nullptr;    // reused by every shaping
};

namespace {

// FreeType, then fontconfig's configuration (its files and caches: most of
// the time) and its list for sans-serif.
void loadFonts(GlowFontState* state) {
    if (FT_Init_FreeType(&state->library) != 0) {
        state->library = nullptr;
        return;
    }
    if (!FcInit())
        return;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // Trimmed: a font that adds no character to those before it is left out.
    state->list = FcFontSort(nullptr, pattern, FcTrue, nullptr, &result);
    FcPatternDestroy(pattern);
    if (!state->list)
        return;
    for (int i = 0; i < state->list->nfont; ++i) {
        FcCharSet* charset = nullptr;
        if (FcPatternGetCharSet(state->list->fonts[i], FC_CHARSET, 0, &charset) != FcResultMatch)
            charset = nullptr;
        state->coverage.push_back(charset);
    }
}

GlowFontState& fontState() {
    GlowTextState& text = textState();
    if (!text.fonts)
        loadFontsAhead();
    GlowFontState& state = *text.fonts;
    if (state.loader.joinable()) {
        state.loader.join();
        state.buffer = hb_buffer_create();
    }
    return state;
}

// Opens font i at the size on first use; null when it cannot be used (no
// file, or a font of fixed bitmaps only, such as colour emoji).
FT_Face openFont(GlowFontState& state, SizedFonts& sized, int pixelSize, size_t i) {
    OpenFont& font = sized.fonts[i];
    if (font.tried)
        return font.face;
    font.tried = true;
    FcChar8* file = nullptr;
    int index = 0;
    FcPattern* pattern = state.list->fonts[i];
    if (!state.library || FcPatternGetString(pattern, FC_FILE, 0, &file) != FcResultMatch)
        return nullptr;
    if (FcPatternGetInteger(pattern, FC_INDEX, 0, &index) != FcResultMatch)
        index = 0;
    FT_Face face = nullptr;
    if (FT_New_Face(state.library, reinterpret_cast<const char*>(file), index, &face) != 0)
        return nullptr;
    if (!FT_IS_SCALABLE(face) || FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize))) {
        FT_Done_Face(face);
        return nullptr;
    }
    font.face = face;
    font.shaper = hb_ft_font_create_referenced(face);
    hb_ft_font_set_load_flags(font.shaper, FT_LOAD_DEFAULT);
    return face;
}

SizedFonts& sizedFonts(int pixelSize) {
    GlowFontState& state = fontState();
    auto [it, made] = state.bySize.try_emplace(pixelSize);
    SizedFonts& sized = it->second;
    if (!made)
        return sized;
    sized.fonts.resize(state.coverage.size());
    // The line's metrics are the first usable font's: the others fill in
    // characters within its lines.
    for (size_t i = 0; i < sized.fonts.size(); ++i) {
        if (FT_Face face = openFont(state, sized, pixelSize, i)) {
            const FT_Size_Metrics& m = face->size->metrics;
            sized.ascent = pixels(m.ascender);
            sized.lineHeight = std::max(pixels(m.height), sized.ascent + pixels(-m.descender));
            return sized;
        }
    }
    sized.lineHeight = pixelSize;
    sized.ascent = pixelSize;
    return sized;
}

bool covers(GlowFontState& state, SizedFonts& sized, int pixelSize, size_t i, char32_t c) {
    return state.coverage[i] && FcCharSetHasChar(state.coverage[i], c) &&
           openFont(state, sized, pixelSize, i);
}

// Marks and joiners belong with the character before them.
bool joinsPrevious(char32_t c) {
    switch (hb_unicode_general_category(hb_unicode_funcs_get_default(), c)) {
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_FORMAT:
        return true;
    default:
        return false;
    }
}

// The font a character is drawn with: the first that has it (so the desktop's
// font draws all it can), except that a mark stays in the run's font when
// that has it; else the first usable font (its "missing" glyph); -1 with no
// font at all.
int fontFor(GlowFontState& state, SizedFonts& sized, int pixelSize, int current, char32_t c) {
    if (current >= 0 && joinsPrevious(c) &&
        covers(state, sized, pixelSize, static_cast<size_t>(current), c))
        return current;
    int fallback = -1;
    for (size_t i = 0; i < sized.fonts.size(); ++i) {
        if (covers(state, sized, pixelSize, i, c))
            return static_cast<int>(i);
        if (fallback < 0 && openFont(state, sized, pixelSize, i))
            fallback = static_cast<int>(i);
    }
    return fallback;
}

char32_t characterAt(std::string_view text, size_t& length) {
    char32_t c = 0;
    length = decodeUtf8(text, c);
    if (length == 0) {
        length = 1;
        return replacementCharacter;
    }
    return c;
}

void shapeInto(GlowFontState& state, SizedFonts& sized, int pixelSize, std::string_view line,
               GlowShapedLine& out) {
    long pen = 0; // 26.6
    size_t start = 0;
    while (start < line.size()) {
        size_t length = 0;
        const int font =
            fontFor(state, sized, pixelSize, -1, characterAt(line.substr(start), length));
        size_t end = start + length;
        while (end < line.size()) {
            const char32_t c = characterAt(line.substr(end), length);
            if (fontFor(state, sized, pixelSize, font, c) != font)
                break;
            end += length;
        }
        if (font >= 0) {
            hb_buffer_t* buffer = state.buffer;
            hb_buffer_clear_contents(buffer);
            // The whole line is the context, so shaping at a run's edges
            // sees its neighbours.
            hb_buffer_add_utf8(buffer, line.data(), static_cast<int>(line.size()),
                               static_cast<unsigned>(start), static_cast<int>(end - start));
            hb_buffer_guess_segment_properties(buffer);
            hb_shape(sized.fonts[static_cast<size_t>(font)].shaper, buffer, nullptr, 0);
            unsigned count = 0;
            const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
            const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
            for (unsigned i = 0; i < count; ++i) {
                out.glyphs.push_back({static_cast<unsigned>(font), info[i].codepoint,
                                      pixels(pen + pos[i].x_offset), pixels(pos[i].y_offset)});
                pen += pos[i].x_advance;
            }
        }
        start = end;
    }
    out.width = pixels(pen);
}

} // namespace

GlowFontMetrics::GlowFontMetrics() : GlowFontMetrics(glowScale()) {}

GlowFontMetrics::GlowFontMetrics(double scale)
    : scale_(scale), pixelSize_(static_cast<int>(std::lround(baseFontPixels * scale))) {
    assert(pixelSize_ > 0);
}

const GlowShapedLine& GlowFontMetrics::shape(std::string_view line) const {
    GlowFontState& state = fontState();
    SizedFonts& sized = sizedFonts(pixelSize_);
    if (auto it = sized.shaped.find(line); it != sized.shaped.end())
        return it->second;
    if (sized.shaped.size() >= shapedLinesKept)
        sized.shaped.clear();
    GlowShapedLine& out = sized.shaped[std::string(line)];
    shapeInto(state, sized, pixelSize_, line, out);
    return out;
}

int GlowFontMetrics::textWidth(std::string_view line) const {
    return shape(line).width;
}

int GlowFontMetrics::lineHeight() const {
    return sizedFonts(pixelSize_).lineHeight;
}

int GlowFontMetrics::ascent() const {
    return sizedFonts(pixelSize_).ascent;
}

bool GlowFontMetrics::render(const GlowPlacedGlyph& glyph, GlowGlyphImage& image) const {
    SizedFonts& sized = sizedFonts(pixelSize_);
    if (glyph.font >= sized.fonts.size())
        return false;
    FT_Face face = sized.fonts[glyph.font].face;
    if (!face || FT_Load_Glyph(face, glyph.glyph, FT_LOAD_DEFAULT | FT_LOAD_RENDER) != 0)
        return false;
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    const bool grey = bitmap.pixel_mode == FT_PIXEL_MODE_GRAY;
    const bool mono = bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
    if ((!grey && !mono) || bitmap.width == 0 || bitmap.rows == 0)
        return false;
    image.width = static_cast<int>(bitmap.width);
    image.height = static_cast<int>(bitmap.rows);
    image.left = slot->bitmap_left;
    image.top = slot->bitmap_top;
    image.coverage.assign(static_cast<size_t>(image.width) * static_cast<size_t>(image.height), 0);
    constexpr unsigned char full = 255;
    constexpr int bitsPerByte = 8;
    for (int row = 0; row < image.height; ++row) {
        const unsigned char* src = bitmap.buffer + static_cast<long>(row) * bitmap.pitch;
        unsigned char* dst = image.coverage.data() + static_cast<size_t>(row) * image.width;
        for (int col = 0; col < image.width; ++col) {
            dst[col] =
                grey
                    ? src[col]
                    : ((src[col / bitsPerByte] >> (bitsPerByte - 1 - col % bitsPerByte)) & 1u ? full
                                                                                              : 0);
        }
    }
    return true;
}

unsigned long long GlowFontMetrics::glyphKey(const GlowPlacedGlyph& glyph) const {
    return static_cast<unsigned long long>(pixelSize_) << sizeKeyShift |
           static_cast<unsigned long long>(glyph.font) << fontKeyShift | glyph.glyph;
}

void loadFontsAhead() {
    GlowTextState& text = textState();
    if (text.fonts)
        return;
    text.fonts = new GlowFontState;
    text.fonts->loader = std::thread(loadFonts, text.fonts);
}

} // namespace glow
