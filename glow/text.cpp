#include "glow/text.h"

#include <cstdio>
#include <cstring>

namespace glow {

std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

namespace {

// True when templ holds at most one conversion and that one takes a double.
bool takesOneDouble(const char* templ) {
    int conversions = 0;
    for (const char* p = templ; *p; ++p) {
        if (*p != '%')
            continue;
        ++p;
        if (*p == '%')
            continue;
        while (*p && std::strchr("-+ #0", *p))
            ++p;
        while (*p >= '0' && *p <= '9')
            ++p;
        if (*p == '.') {
            ++p;
            while (*p >= '0' && *p <= '9')
                ++p;
        }
        if (*p == 'l')
            ++p; // "%lf" is the same as "%f"
        if (!*p || !std::strchr("fFeEgGaA", *p))
            return false;
        ++conversions;
    }
    return conversions <= 1;
}

} // namespace

std::string formatValue(const char* templ, double value) {
    if (!takesOneDouble(templ))
        return templ;
    // Longer results are cut; labels never come near this.
    char buffer[256];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    int n = std::snprintf(buffer, sizeof buffer, templ, value);
#pragma GCC diagnostic pop
    if (n < 0)
        return templ;
    return buffer;
}

} // namespace glow
