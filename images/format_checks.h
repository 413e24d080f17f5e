#pragma once

// One check per format SOIL reads, each in its own file (jpeg_check.cpp,
// png_check.cpp, ...). A format's is*() is SOIL's test for that format on the
// first bytes of the data; its check*() runs only on data that passed it and
// returns "" or the reason for refusing, as imageDataRejection() does.
// image_check.cpp tries them in SOIL's order.

#include "images/byte_reader.h"
#include "images/image_check.h"

#include <cstdint>
#include <string>

namespace images {

// "" when the declared sides fit kMaxImageSide and kMaxImagePixels, otherwise
// "bad image size: W x H" or "image too large: W x H". Signed, so that
// negative sizes read from a header show as such.
std::string sizeRejection(std::int64_t width, std::int64_t height);

bool isJpeg(ByteReader& in);
std::string checkJpeg(ByteReader& in);

bool isPng(ByteReader& in);
std::string checkPng(ByteReader& in);

bool isBmp(ByteReader& in);
std::string checkBmp(ByteReader& in);

bool isPsd(ByteReader& in);
std::string checkPsd(ByteReader& in);

bool isDds(ByteReader& in);
std::string checkDds(ByteReader& in);

// Radiance RGBE.
bool isHdr(ByteReader& in);
std::string checkHdr(ByteReader& in);

// TGA has no signature: isTga() accepts any header whose fields are plausible.
bool isTga(ByteReader& in);
std::string checkTga(ByteReader& in);

} // namespace images
