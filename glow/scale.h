#pragma once
// The toolkit's scale factor: device pixels per pixel of a 96 dpi screen.
// Widgets, margins, fonts, tick marks and hit areas follow it.

#include <string_view>

namespace glow {

// The factor is the first of these that holds a positive number:
// `veldruneScale` (VELDRUNE_SCALE), `gdkScale` (GDK_SCALE), then Xft.dpi
// / 96 from `resources` (the X resource database's text, as xrdb -query
// prints it). It is rounded to quarters and kept within [1, maxScale];
// a null or unreadable value is passed over.
double parseScale(const char* veldruneScale, const char* gdkScale, std::string_view resources);

inline constexpr double maxScale = 8.0;

// parseScale on this process's environment and its display's resources,
// read once, at the first call.
double glowScale();

} // namespace glow
