#pragma once
// The text module's process-wide state, a part of the toolkit's one state
// (toolkit_state.h). Event thread only. Its parts are made at first use and
// live until the process ends (the atlas texture belongs to the shared GL
// context, which does too).

namespace glow {

struct GlowFontState;  // font.cpp: FreeType, fontconfig's list, fonts per size
struct GlowAtlasState; // glyph_atlas.cpp: the glyph texture and what it holds

struct GlowTextState {
    double scale = 0.0; // glowScale(); 0 until first asked
    GlowFontState* fonts = nullptr;
    GlowAtlasState* atlas = nullptr;
};

// toolkit().text.
GlowTextState& textState();

} // namespace glow
