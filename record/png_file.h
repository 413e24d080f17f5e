#pragma once
// Writes 8-bit RGB pictures as PNG files, with zlib: the same pixels always
// give the same bytes (with the same zlib), so two renders can be compared
// file by file.

#include <cstdint>
#include <string>
#include <vector>

// `rgb` holds height rows of width * 3 bytes, the bottom row first (as
// OpenGL reads them); the file has the top row first. `scratch` keeps its
// memory from one call to the next. The file is created new: a path that
// exists is refused, unless `replace`, which removes it first. A file that
// cannot be written whole is removed.
bool writePng(const std::string& path, bool replace, int width, int height, const std::uint8_t* rgb,
              std::vector<std::uint8_t>& scratch, std::string& error);
