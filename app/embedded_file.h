#pragma once

#include <cstddef>

// A file's bytes built into the program (cmake/EmbedFiles.cmake writes the
// arrays), so that it needs no file at run time wherever it is installed.
struct EmbeddedFile {
    const unsigned char* bytes;
    std::size_t size;
};
