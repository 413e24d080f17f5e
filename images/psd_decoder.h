#pragma once

// Uncompressed 8-bit RGB PSD of four channels decoded in place of SOIL, to
// the bytes SOIL makes of it: the four planes, one after another in the
// file, interleaved as RGBA rows from the top down. SOIL holds the whole
// file and the whole image at once; this decoder reads the planes a band of
// rows at a time and tells `readRange` which bytes it will not read again,
// for the file to be let go of as the image is made.
//
// Use: in place of SOIL for data imageDataRejection() has accepted.

#include "images/fallback_decoder.h"

#include <cstddef>
#include <functional>

// `attempted` is false for any other PSD or data, and for data shorter than
// its planes (SOIL's, then); otherwise the decode cannot fail.
FallbackImage
decodePsdData(const unsigned char* data, std::size_t size,
              const std::function<void(std::size_t begin, std::size_t end)>& readRange = {});
