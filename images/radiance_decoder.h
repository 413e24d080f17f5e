#pragma once

// Radiance (RGBE) files decoded straight to 8-bit RGB. SOIL decodes them
// first to floats, 12 bytes a pixel, and converts those to bytes in a second
// buffer: 1 GB for an image at the size limits. This decoder converts each
// scanline as it is read, with SOIL's arithmetic (gamma 1/2.2, rounded as
// SOIL rounds), so its bytes are SOIL's, in a quarter of the memory.
//
// Use: in place of SOIL for data imageDataRejection() has accepted; the
// pixels go to SOIL_create_OGL_texture's path like the second decoder's.

#include "images/fallback_decoder.h"

#include <cstddef>
#include <functional>

// True when the data starts like a Radiance file.
bool isRadianceData(const unsigned char* data, std::size_t size);

// Rows from the top down, 3 channels. `attempted` is false when the data is
// not a Radiance file SOIL reads (it is then SOIL's).
// `readUpTo`, when given, is told after each scanline that no byte before the
// offset it is given will be read again.
FallbackImage decodeRadianceData(const unsigned char* data, std::size_t size,
                                 const std::function<void(std::size_t offset)>& readUpTo = {});
