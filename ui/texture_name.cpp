#include "ui/texture_name.h"

std::string textureNameFromPath(std::string_view path) {
    // The dialog returns POSIX paths: the last '/' ends the directory part.
    const std::size_t slash = path.rfind('/');
    std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = file.rfind('.');
    if (dot != std::string_view::npos) {
        file = file.substr(0, dot);
    }
    return std::string(file);
}
