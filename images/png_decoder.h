#pragma once

// 8-bit, non-interlaced PNG decoded in place of SOIL, to the bytes SOIL
// makes of it. SOIL inflates the whole image's filtered rows into one buffer
// and then makes the image from it in a second: at the size limits, two
// images' worth at once beside the file. This decoder inflates a row at a
// time into the image, with SOIL's rules: grey 1 channel, grey and alpha 2,
// RGB 3, RGBA 4; a palette 3, or 4 with transparency; checksums are not
// read.
//
// Use: in place of SOIL for data imageDataRejection() has accepted; on a
// failure the same bytes go to SOIL, whose reason stands.

#include "images/fallback_decoder.h"

#include <cstddef>

// Rows from the top down. `attempted` is false when the data is not such a
// PNG, or when anything in it is not as a valid PNG has it (a chunk out of
// order or unknown, a bad filter, a palette index past the palette, more or
// fewer filtered bytes than the image), and for a grey or RGB image with a
// transparent colour: SOIL then decodes it.
FallbackImage decodePngData(const unsigned char* data, std::size_t size);
