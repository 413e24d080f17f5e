#pragma once
#include <algorithm>

#include "glow/geometry.h"
#include "glow/text.h"

// A monospaced font for layout tests: every character 7 pixels wide (a
// well-formed UTF-8 sequence, or one byte that starts none), lines 15 pixels
// apart, baseline 11 pixels below the top, at scale 1.
struct FixedMetrics final : glow::GlowTextMetrics {
    static constexpr int charWidth = 7;
    int textWidth(std::string_view line) const override {
        int characters = 0;
        char32_t unused = 0;
        for (; !line.empty(); ++characters)
            line.remove_prefix(std::max<size_t>(1, glow::decodeUtf8(line, unused)));
        return characters * charWidth;
    }
    int lineHeight() const override { return 15; }
    int ascent() const override { return 11; }
};
