#pragma once
#include "glow/geometry.h"
#include "glow/text.h"

// A monospaced font for layout tests: every character 7 pixels wide (counted
// as the bitmap fonts draw them, one a Latin-1 byte), lines 15 pixels apart,
// baseline 11 pixels below the top.
struct FixedMetrics final : glow::GlowTextMetrics {
    static constexpr int charWidth = 7;
    int textWidth(std::string_view line) const override {
        return static_cast<int>(glow::latin1FromUtf8(line).size()) * charWidth;
    }
    int lineHeight() const override { return 15; }
    int ascent() const override { return 11; }
};
