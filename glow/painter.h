#pragma once
// The one drawing layer of the widgets: immediate-mode GL 1.x in window pixel
// coordinates and the toolkit's font (glow/font.h). begin() saves every piece
// of GL state it changes and end() restores it, so a window's own drawing
// sees none of it.

#include <string_view>

#include "glow/font.h"
#include "glow/geometry.h"

namespace glow {

struct GlowColour {
    unsigned char r, g, b;
};

namespace colours {
inline constexpr GlowColour face{214, 211, 206};     // window and button face
inline constexpr GlowColour faceDark{190, 186, 180}; // pressed face
inline constexpr GlowColour shadow{128, 126, 122};   // lower edge of bevels and etched lines
inline constexpr GlowColour darkShadow{64, 64, 64};
inline constexpr GlowColour highlight{255, 255, 255}; // upper edge of bevels
inline constexpr GlowColour text{0, 0, 0};
inline constexpr GlowColour field{255, 255, 255}; // inside of boxes
inline constexpr GlowColour thumb{80, 110, 170};  // slider thumb face
} // namespace colours

class GlowPainter {
  public:
    // Saves GL state and sets a pixel projection for a window of this size.
    void begin(int width, int height);
    void end();

    void clear(GlowColour c);
    void fillRect(const GlowRect& r, GlowColour c);
    // Lines are one pixel thick at scale 1, line() pixels at the font's
    // scale, from the coordinate given towards the bottom or the right.
    int line() const { return metrics_.px(1); }
    // Outline just inside r.
    void strokeRect(const GlowRect& r, GlowColour c);
    void hline(int x0, int x1, int y, GlowColour c); // pixels x0..x1-1
    void vline(int x, int y0, int y1, GlowColour c); // pixels y0..y1-1
    // Raised (button up) or sunken (pressed, input field) two-tone border.
    void bevel(const GlowRect& r, bool raised);
    // Groove of a frame: a shadow line with a highlight line inside it.
    void etchedRect(const GlowRect& r);
    // Downward triangle filling the given box (popup arrow).
    void arrowDown(const GlowRect& box, GlowColour c);
    // One line of UTF-8 text with its top-left corner at (x, top); as wide
    // as metrics().textWidth says.
    void text(int x, int top, std::string_view line, GlowColour c);

    // The font drawn with, at the toolkit's scale; its px() scales the rest.
    const GlowFontMetrics& metrics() const { return metrics_; }

  private:
    GlowFontMetrics metrics_;
};

} // namespace glow
