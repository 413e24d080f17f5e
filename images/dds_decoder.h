#pragma once

// Uncompressed DDS (one texture, not a cube map) decoded in place of SOIL, to
// the bytes SOIL makes of it: the first level's pixels, 3 bytes each or 4
// with alpha, blue and red swapped; the mipmaps after it are not read. SOIL
// holds the whole file and the whole image at once; this decoder reads a row
// at a time, and tells `readUpTo` what it will not read again, for the file
// to be let go of as the image is made.
//
// Use: in place of SOIL for data imageDataRejection() has accepted.

#include "images/fallback_decoder.h"

#include <cstddef>
#include <functional>

// `attempted` is false for any other DDS or data, and for data shorter than
// its first level (SOIL's, then); otherwise the decode cannot fail.
FallbackImage decodeDdsData(const unsigned char* data, std::size_t size,
                            const std::function<void(std::size_t offset)>& readUpTo = {});
