#pragma once
// Pixel geometry and text measurement used by layout. Coordinates are window
// pixels with the origin at the top left and y growing downwards, as GLUT
// reports the pointer.

#include <cmath>
#include <string_view>

namespace glow {

struct GlowSize {
    int width = 0;
    int height = 0;
    bool operator==(const GlowSize&) const = default;
};

struct GlowRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool contains(int px, int py) const {
        return px >= x && px < x + width && py >= y && py < y + height;
    }
    int right() const { return x + width; }
    int bottom() const { return y + height; }
    bool operator==(const GlowRect&) const = default;
};

// A top-level window's frame on the screen (screen pixels): its outer
// rectangle, window manager's border and title included, and how far that
// border reaches past the window's own picture on each side (all 0 without a
// window manager).
struct GlowFrame {
    GlowRect outer;
    int leftExtent = 0;
    int rightExtent = 0;
    int topExtent = 0;
    int bottomExtent = 0;
};

// Measures single lines of text in pixels, and carries the scale that the
// widgets' own sizes (margins, boxes, tracks) follow. The toolkit's windows
// use its font (glow/font.h); layout code and its tests may use any other.
class GlowTextMetrics {
  public:
    virtual ~GlowTextMetrics() = default;
    virtual int textWidth(std::string_view line) const = 0;
    // Distance between two baselines.
    virtual int lineHeight() const = 0;
    // Distance from the top of a line to its baseline.
    virtual int ascent() const = 0;
    // Device pixels per layout pixel (1 on a 96 dpi screen).
    virtual double scale() const { return 1.0; }
    // A size given in pixels at scale 1, at this scale: rounded, and at
    // least 1 when it was (a one-pixel line stays visible).
    int px(int basePixels) const {
        const int scaled = static_cast<int>(std::lround(basePixels * scale()));
        return basePixels > 0 && scaled < 1 ? 1 : scaled;
    }
};

} // namespace glow
