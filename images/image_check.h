#pragma once

// A cheap look at an image before SOIL decodes it. SOIL (2008) trusts the
// sizes and lengths written in a file: a header claiming 32768 x 32768 DXT1
// pixels overflows its buffer arithmetic, a zero run length in a Radiance
// file loops forever, a long run in a PSD writes past its buffer. These
// functions recognise each format SOIL reads the way SOIL does, from the
// content and never from the file name, and refuse what would crash it,
// hang it or exhaust memory. Everything SOIL turns down safely on its own
// (missing file, unknown type, unsupported variants) is let through so that
// SOIL's own text reaches the user, except a declared size past the limits
// below: the size of every JPEG, PNG and BMP is judged whatever variant it
// is, since the second decoder reads the variants SOIL refuses. So is the
// file's length: data shorter than the least any valid coding of its declared
// size takes is refused ("truncated TGA data: 18 bytes for 16384 x 4096"),
// as the decoders would spend seconds filling the image from nothing.
//
// Use: read the file once (image_file.h), call imageDataRejection on its
// bytes (or imageStreamRejection on the stream of them); when it returns a
// non-empty reason, report it in place of SOIL_last_result() and decode
// nothing.
//
// Index of images/ (plain C++ and zlib; no GL, no SOIL):
//   image_file.h/.cpp    the one read of an image file, into memory or as a stream
//   image_check.h/.cpp   this interface, the size limits, and the table of
//                        formats in the order SOIL tries them
//   byte_reader.h        reads over memory or a file through a 16 KiB window
//   format_checks.h      one is*() and one check*() per format:
//   jpeg_check.cpp  png_check.cpp  bmp_check.cpp  psd_check.cpp
//   dds_check.cpp   hdr_check.cpp (Radiance)      tga_check.cpp
//   fallback_decoder.h/.cpp  the second decoder (GdkPixbuf), a library of its own
//   radiance_decoder.h/.cpp  Radiance files in place of SOIL, in that library,
//   png_decoder, tga_decoder, psd_decoder, dds_decoder  and the variants of
//                        those formats SOIL holds the most memory for

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>

// Largest texture side accepted, in pixels: the 2D texture limit of common
// OpenGL drivers, Mesa's llvmpipe included.
inline constexpr std::uint64_t kMaxImageSide = 16384;

// Largest pixel count accepted (64 Mi pixels): 256 MiB once decoded to RGBA,
// before SOIL's power-of-two rescale, mipmaps and DXT compression.
inline constexpr std::uint64_t kMaxImagePixels = std::uint64_t{1} << 26;

// "" when the file may go to SOIL, otherwise a short reason such as
// "image too large: 32768 x 32768". Reads the headers, and streams once
// through the data SOIL would otherwise trust blindly: JPEG markers and
// tables, PNG chunks and their deflate stream (inflated and discarded), the
// run-length data of PSD and Radiance files. Memory use stays near 150 KiB
// whatever the file's size.
// A path that cannot be opened or is a directory yields "": SOIL reports
// those itself. A FIFO, device or socket is refused, as reading it may block
// or never end.
std::string imageFileRejection(const std::string& path);

// The same check for an image already in memory; the result also guards
// SOIL_load_image_from_memory, which reads past the end of a buffer whose
// declared lengths outrun it.
std::string imageDataRejection(const unsigned char* data, std::size_t size);

// The same check for `size` bytes read from a stream once, in order (an
// ImageFileStream: the start may be read again, nothing else).
std::string imageStreamRejection(std::istream& stream, std::uint64_t size);

// True when the first bytes of a file are a PNG that SOIL refuses whatever
// follows (the header, its first chunk, declares other than 8 bits a sample,
// or interlacing): only the second decoder can read it.
bool isPngSoilRefuses(const unsigned char* head, std::size_t size);

// "" when a decoder's output lies inside the limits: sides of 1 to
// kMaxImageSide, at most kMaxImagePixels, 1 to 4 channels; otherwise the
// reason. Checked on whatever a decoder returns, before it is uploaded.
std::string decodedSizeRejection(int width, int height, int channels);
