#pragma once
// Text helpers shared by the widgets: line splitting, value formatting,
// UTF-8 decoding, Latin-1 for X's and GLUT's older interfaces, and cutting a
// line to a width.

#include <string>
#include <string_view>
#include <vector>

namespace glow {

class GlowTextMetrics;

// Splits at each '\n'. A final '\n' ends the last line and starts no new one;
// empty lines in between are kept.
std::vector<std::string> splitLines(std::string_view text);

// Formats one double with a printf template fixed by the program, e.g.
// "Zoom:\n%.0f". The result is bounded; a template that does not hold exactly
// one floating-point conversion (plus any "%%") is returned as it stands.
std::string formatValue(const char* templ, double value);

// Length of the well-formed UTF-8 sequence at the start of `text` (1 to 4)
// and its code point; 0 when it starts with no such sequence (a stray
// continuation byte, a cut sequence, an overlong form, a surrogate or a value
// past U+10FFFF) or `text` is empty.
size_t decodeUtf8(std::string_view text, char32_t& codePoint);

// Our text is UTF-8; GLUT's menus and X's older window title (WM_NAME, type
// STRING) are Latin-1. Each character that Latin-1 has and fonts draw
// (U+0000 to U+007F and U+00A0 to U+00FF) becomes its one byte; every other
// character, and each byte that starts no well-formed UTF-8 sequence,
// becomes '?'.
std::string latin1FromUtf8(std::string_view text);

// The line as it stands when it is at most `width` pixels wide; otherwise its
// longest beginning of whole characters that fits with "..." after it (just
// "..." when none does), measured with `metrics` as a whole line, so the
// widths of a shaped font hold. A beginning's width is taken to grow with its
// length (it is found by halving).
std::string elideToWidth(std::string_view line, int width, const GlowTextMetrics& metrics);

} // namespace glow
