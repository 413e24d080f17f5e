#pragma once

// The size regressions in tests/fuzz/regressions: files named
// "<feature>-<width>x<height>.{jpg,png,bmp}" whose header declares that size
// (a BMP's negative height, "9000x-9000", stores rows from the top down).

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>

namespace sizeregression {

struct DeclaredSize {
    std::string width;
    std::string height;
};

inline bool allDigits(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(),
                                        [](unsigned char c) { return std::isdigit(c) != 0; });
}

// The size in a regression file's name; false for any other file. The
// height is given without its sign.
inline bool declaredSize(const std::filesystem::path& file, DeclaredSize& size) {
    const std::string extension = file.extension().string();
    if (extension != ".jpg" && extension != ".png" && extension != ".bmp") {
        return false;
    }
    const std::string stem = file.stem().string();
    const std::size_t x = stem.rfind('x');
    const std::size_t dash = x == std::string::npos ? x : stem.rfind('-', x);
    if (dash == std::string::npos) {
        return false;
    }
    size.width = stem.substr(dash + 1, x - dash - 1);
    size.height = stem.substr(x + 1);
    if (!size.height.empty() && size.height.front() == '-') {
        size.height.erase(0, 1);
    }
    return allDigits(size.width) && allDigits(size.height);
}

} // namespace sizeregression
