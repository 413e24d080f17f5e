#pragma once
// Draws shaped text with GL 1.x: each glyph is rendered once into one alpha
// texture of the shared context (an atlas) and drawn as a textured quad,
// blended in the text's colour. Needs a current context; changes the
// enables, blending, texture binding and colour (GlowPainter saves them).

#include <string_view>

#include "glow/font.h"

namespace glow {

// One line with its pen starting at (x, baseline), window pixels, y down.
void drawTextLine(const GlowFontMetrics& font, int x, int baseline, std::string_view line,
                  unsigned char r, unsigned char g, unsigned char b);

// Side of the atlas texture, in pixels.
inline constexpr int atlasSize = 512;

} // namespace glow
