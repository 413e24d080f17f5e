#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "base/path_parts.h"

// Library key for an image chosen by the user: the file name without its
// directory part, cut at its last '.' when it has one ("cloth.old.jpg" gives
// "cloth.old", "my.dir/plain" gives "plain").
std::string textureNameFromPath(std::string_view path);

// The name "Load Texture" gives a chosen file, and whether the "Texture :"
// menu already has an item for that very file.
struct TextureChoice {
    std::string name;
    bool listed = false;
};

// The files the "Texture :" menu lists, so that each item stands for one
// file: the library never changes a name's texture, so a different file whose
// derived name is taken needs a name of its own.
struct TextureMenuNames {
    // Each listed file, by its canonical path, and its item's name.
    std::map<std::string, std::string> nameOfFile;

    // A listed file (the same file by any path to it) gets its item's name.
    // Any other gets textureNameFromPath(path), or, when `taken` says that
    // name holds another texture, the first of "name (2)", "name (3)", ...
    // that is free.
    TextureChoice choose(const std::string& path,
                         const std::function<bool(const std::string&)>& taken) const;

    // Lists the file under `name`, once it has loaded.
    void add(const std::string& path, const std::string& name);
};
