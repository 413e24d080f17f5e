/*
 * Splits paths at their last slash, purely as text.
 */
#include "base/path_parts.h"

std::string_view fileNameOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    // The result points into the caller's characters; "a/" gives an empty name.
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}
