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

// "truncated <format> data: <file bytes> bytes for W x H" when the data holds
// fewer than `leastBytes`, the fewest bytes any valid file of that size and
// coding can take, header included; otherwise "". Checked before any decoder
// runs: SOIL and the second decoder fill a short image from nothing, which
// for a few bytes declaring an image at the limits costs seconds.
std::string truncationRejection(const ByteReader& in, const char* format, std::uint64_t leastBytes,
                                std::int64_t width, std::int64_t height);

// The same words for data found short while it is walked.
std::string truncatedText(const ByteReader& in, const char* format, std::int64_t width,
                          std::int64_t height);

// A BMP's info header follows its 14-byte file header and starts with its own
// size, which tells the header's version; the core (OS/2 version 1) header
// holds 2-byte sides.
constexpr std::uint64_t kBmpInfoHeaderOffset = 14;
constexpr std::uint32_t kBmpCoreHeaderSize = 12;
// An info header size a decoder reads: SOIL's (core, version 3, version 3
// with alpha mask, version 4) or the second decoder's (those, version 3 with
// colour masks, OS/2 version 2, version 5). Either calls any other BMP
// unknown.
bool isKnownBmpHeaderSize(std::uint32_t size);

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
// Reads the header up to the resolution line, as SOIL does; false when SOIL
// would refuse it. Leaves `in` at the first scanline.
bool readHdrHeader(ByteReader& in, long& width, long& height);
// Widths whose scanlines may be run-length coded; others are flat pixels.
bool isHdrRleWidth(long width);

// TGA has no signature: isTga() accepts any header whose fields are plausible.
bool isTga(ByteReader& in);
std::string checkTga(ByteReader& in);

} // namespace images
