#include "ui/texture_name.h"

#include <filesystem>
#include <system_error>

namespace {

// One key per file: symbolic links, "." and ".." resolved. A path that cannot
// be resolved (the file has gone) stands for itself.
std::string fileKey(const std::string& path) {
    std::error_code error;
    const std::filesystem::path canonical = std::filesystem::canonical(path, error);
    return error ? path : canonical.string();
}

} // namespace

std::string textureNameFromPath(std::string_view path) {
    std::string_view file = fileNameOf(path);
    const std::size_t dot = file.rfind('.');
    if (dot != std::string_view::npos) {
        file = file.substr(0, dot);
    }
    return std::string(file);
}

TextureChoice TextureMenuNames::choose(const std::string& path,
                                       const std::function<bool(const std::string&)>& taken) const {
    const auto listed = nameOfFile.find(fileKey(path));
    if (listed != nameOfFile.end()) {
        return {listed->second, true};
    }
    const std::string base = textureNameFromPath(path);
    std::string name = base;
    // Numbering starts at 2: the first file under a name is its unnumbered one.
    for (int n = 2; taken(name); ++n) {
        name = base + " (" + std::to_string(n) + ")";
    }
    return {name, false};
}

void TextureMenuNames::add(const std::string& path, const std::string& name) {
    nameOfFile[fileKey(path)] = name;
}
