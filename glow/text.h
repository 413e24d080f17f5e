#pragma once
// Text helpers shared by the widgets: line splitting and value formatting.

#include <string>
#include <string_view>
#include <vector>

namespace glow {

// Splits at each '\n'. A final '\n' ends the last line and starts no new one;
// empty lines in between are kept.
std::vector<std::string> splitLines(std::string_view text);

// Formats one double with a printf template fixed by the program, e.g.
// "Zoom:\n%.0f". The result is bounded; a template that does not hold exactly
// one floating-point conversion (plus any "%%") is returned as it stands.
std::string formatValue(const char* templ, double value);

} // namespace glow
