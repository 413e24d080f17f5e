#include "glow/scale.h"

#include <GL/glx.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "glow/text_state.h"

namespace glow {

namespace {

// Dots per inch of the screen that scale 1 is made for.
constexpr double referenceDpi = 96.0;
// Quarters: 1, 1.25, 1.5 ...
constexpr double steps = 4.0;

// The whole text as a positive finite number, or 0.
double positiveNumber(std::string_view text) {
    const std::string copy(text);
    const char* start = copy.c_str();
    while (*start == ' ' || *start == '\t')
        ++start;
    char* end = nullptr;
    const double v = std::strtod(start, &end);
    if (end == start)
        return 0.0;
    while (*end == ' ' || *end == '\t')
        ++end;
    return *end == '\0' && std::isfinite(v) && v > 0.0 ? v : 0.0;
}

// The value of Xft.dpi in the resource database text ("name:\tvalue"
// lines), or 0.
double xftDpi(std::string_view resources) {
    constexpr std::string_view name = "Xft.dpi";
    double dpi = 0.0;
    while (!resources.empty()) {
        const size_t end = std::min(resources.find('\n'), resources.size());
        std::string_view line = resources.substr(0, end);
        resources.remove_prefix(std::min(end + 1, resources.size()));
        if (!line.starts_with(name))
            continue;
        line.remove_prefix(name.size());
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        if (line.empty() || line.front() != ':')
            continue;
        line.remove_prefix(1);
        // The last setting wins, as in X's own database.
        dpi = positiveNumber(line);
    }
    return dpi;
}

} // namespace

double parseScale(const char* veldruneScale, const char* gdkScale, std::string_view resources) {
    double factor = 0.0;
    if (veldruneScale)
        factor = positiveNumber(veldruneScale);
    if (factor == 0.0 && gdkScale)
        factor = positiveNumber(gdkScale);
    if (factor == 0.0)
        factor = xftDpi(resources) / referenceDpi;
    return std::clamp(std::round(factor * steps) / steps, 1.0, maxScale);
}

double glowScale() {
    GlowTextState& state = textState();
    if (state.scale > 0.0)
        return state.scale;
    // The resources as the display held them when we connected: the toolkit's
    // connection once it has one, else a connection of our own.
    std::string resources;
    Display* display = glXGetCurrentDisplay();
    const bool own = display == nullptr;
    if (own)
        display = XOpenDisplay(nullptr);
    if (display) {
        if (const char* text = XResourceManagerString(display))
            resources = text;
        if (own)
            XCloseDisplay(display);
    }
    state.scale = parseScale(std::getenv("VELDRUNE_SCALE"), std::getenv("GDK_SCALE"), resources);
    return state.scale;
}

} // namespace glow
