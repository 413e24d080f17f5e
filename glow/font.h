#pragma once
// The toolkit's font: the desktop's sans-serif (fontconfig), shaped run by
// run with HarfBuzz and rendered by FreeType. A character the first font
// lacks comes from the first font of fontconfig's list for sans-serif that
// has it, so CJK and other scripts show. No GL here: glyph_atlas.cpp puts
// the rendered glyphs into a texture and draws them.
//
// Lines are UTF-8; a byte that starts no well-formed sequence is shaped as
// U+FFFD. Positions and widths are whole pixels: every glyph's pen position
// is rounded on its own, and the width of a line is its rounded advance, so
// what is measured is what is drawn. Without any font, lines measure 0 wide
// and draw nothing. Event thread only.

#include <string>
#include <string_view>
#include <vector>

#include "glow/geometry.h"

namespace glow {

// One glyph of a shaped line. `font` is an index into fontconfig's list,
// `glyph` the glyph's index in that font; (x, y) is its pen position in
// pixels from the line's start on the baseline, y upwards.
struct GlowPlacedGlyph {
    unsigned font = 0;
    unsigned glyph = 0;
    int x = 0;
    int y = 0;
};

struct GlowShapedLine {
    std::vector<GlowPlacedGlyph> glyphs;
    int width = 0; // pixels from the start to the pen position after the last glyph
};

// A glyph's coverage, 0 (none) to 255 (full), row by row from the top.
// `left` is the offset of its first column from the pen position, `top` the
// height of its first row above the baseline.
struct GlowGlyphImage {
    int width = 0;
    int height = 0;
    int left = 0;
    int top = 0;
    std::vector<unsigned char> coverage;
};

// Pixel height of the font at scale 1 (FreeType's pixel size, the em).
inline constexpr int baseFontPixels = 12;

// The font at one pixel size, as metrics for layout; also what the painter
// draws with. Cheap to make: the fonts are opened once for the process.
class GlowFontMetrics final : public GlowTextMetrics {
  public:
    // At the toolkit's scale (glowScale()).
    GlowFontMetrics();
    explicit GlowFontMetrics(double scale);

    int textWidth(std::string_view line) const override;
    int lineHeight() const override;
    int ascent() const override;
    double scale() const override { return scale_; }

    // The line shaped; the reference lasts until the next call.
    const GlowShapedLine& shape(std::string_view line) const;
    // False when the glyph has no picture (a space) or cannot be rendered.
    bool render(const GlowPlacedGlyph& glyph, GlowGlyphImage& image) const;
    // Identifies a glyph at this size, for a cache of rendered glyphs.
    unsigned long long glyphKey(const GlowPlacedGlyph& glyph) const;
    int pixelSize() const { return pixelSize_; }

  private:
    double scale_;
    int pixelSize_;
};

// Starts reading the fonts' configuration on a thread of its own (a few
// milliseconds), to be ready by the first text; the first use waits for it.
// Once, before any other use; later calls do nothing.
void loadFontsAhead();

} // namespace glow
