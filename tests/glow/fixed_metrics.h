#pragma once
#include "glow/geometry.h"

// A monospaced font for layout tests: every character 7 pixels wide,
// lines 15 pixels apart, baseline 11 pixels below the top.
struct FixedMetrics final : glow::GlowTextMetrics {
    static constexpr int charWidth = 7;
    int textWidth(std::string_view line) const override {
        return static_cast<int>(line.size()) * charWidth;
    }
    int lineHeight() const override { return 15; }
    int ascent() const override { return 11; }
};
