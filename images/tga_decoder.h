#pragma once

// Uncompressed true-colour TGA (24 or 32 bits a pixel, no colour map)
// decoded in place of SOIL, to the bytes SOIL makes of it: rows from the top
// down, blue and red swapped, 3 or 4 channels. SOIL holds the whole file and
// the whole image at once; this decoder reads a row at a time, and tells
// `readUpTo` what it will not read again, for the file to be let go of as
// the image is made.
//
// Use: in place of SOIL for data imageDataRejection() has accepted.

#include "images/fallback_decoder.h"

#include <cstddef>
#include <functional>

// `attempted` is false for any other TGA or data, and for data shorter than
// its pixels (SOIL's, then); otherwise the decode cannot fail.
FallbackImage decodeTgaData(const unsigned char* data, std::size_t size,
                            const std::function<void(std::size_t offset)>& readUpTo = {});
