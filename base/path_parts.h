#pragma once
// The two parts of a POSIX path, as the program names files to the user and
// places its own files beside a user's.

#include <string>
#include <string_view>

// What follows the last '/', or the whole path without one.
std::string_view fileNameOf(std::string_view path);

// What comes before the last '/' ("/" for a path right under the root, "."
// for a path without one).
std::string folderOf(const std::string& path);
