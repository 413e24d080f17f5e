#pragma once

#include <string>
#include <string_view>

// Library key for an image chosen by the user: the file name without its
// directory part, cut at its last '.' when it has one ("cloth.old.jpg" gives
// "cloth.old", "my.dir/plain" gives "plain").
std::string textureNameFromPath(std::string_view path);
