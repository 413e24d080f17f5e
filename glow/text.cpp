#include "glow/text.h"

#include "glow/geometry.h"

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

size_t decodeUtf8(std::string_view text, char32_t& codePoint) {
    const auto byte = [&text](size_t i) { return static_cast<unsigned char>(text[i]); };
    if (text.empty())
        return 0;
    const unsigned char lead = byte(0);
    size_t length = 0;
    char32_t smallest = 0;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1Fu;
        smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0Fu;
        smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07u;
        smallest = 0x10000;
    } else {
        return 0;
    }
    if (text.size() < length)
        return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0u) != 0x80u)
            return 0;
        codePoint = (codePoint << 6) | (byte(i) & 0x3Fu);
    }
    if (codePoint < smallest || codePoint > 0x10FFFF ||
        (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return length;
}

namespace {

// Bytes of the character at the start of `text` as latin1FromUtf8 counts
// them: a well-formed sequence, or one byte.
size_t characterLength(std::string_view text) {
    char32_t unused = 0;
    const size_t length = decodeUtf8(text, unused);
    return length == 0 ? 1 : length;
}

} // namespace

std::string latin1FromUtf8(std::string_view text) {
    std::string latin1;
    latin1.reserve(text.size());
    while (!text.empty()) {
        char32_t c = 0;
        const size_t length = decodeUtf8(text, c);
        // U+0080 to U+009F are control characters: the fonts have no glyphs.
        const bool drawn = length != 0 && (c < 0x80 || (c >= 0xA0 && c <= 0xFF));
        latin1 += drawn ? static_cast<char>(static_cast<unsigned char>(c)) : '?';
        text.remove_prefix(length == 0 ? 1 : length);
    }
    return latin1;
}

std::string elideToWidth(std::string_view line, int width, const GlowTextMetrics& metrics) {
    if (metrics.textWidth(line) <= width)
        return std::string(line);
    constexpr std::string_view ellipsis = "...";
    // Every place a cut may fall: after each whole character.
    std::vector<size_t> cuts{0};
    for (size_t at = 0; at < line.size();) {
        at += characterLength(line.substr(at));
        cuts.push_back(at);
    }
    std::string candidate;
    const auto fits = [&](size_t cut) {
        candidate.assign(line.substr(0, cut));
        candidate += ellipsis;
        return metrics.textWidth(candidate) <= width;
    };
    // The longest cut that fits, by halving between one that fits (or none)
    // and one that does not.
    size_t lo = 0, hi = cuts.size();
    while (hi - lo > 1) {
        const size_t mid = lo + (hi - lo) / 2;
        if (fits(cuts[mid]))
            lo = mid;
        else
            hi = mid;
    }
    return std::string(line.substr(0, cuts[lo])) + std::string(ellipsis);
}

} // namespace glow
