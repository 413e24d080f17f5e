#pragma once

// DXT compression of images (S3TC): DXT1 for images without alpha (1 or 3
// channels), DXT5 for images with (2 or 4), in the byte order GL takes. Grey
// is compressed as R = G = B. No GL.

#include <cstddef>
#include <vector>

class TextureWorkers;

namespace dxt {

// Bytes of one compressed 4 x 4 block.
std::size_t blockBytes(int channels);
// Bytes of a whole compressed image; blocks at an edge are padded.
std::size_t imageBytes(int width, int height, int channels);

// Block row `by` of an image of rows packed `width * channels` bytes apart,
// written to `to`. Texels past the image's edge repeat the block's first. The
// block colours are fitted as many blocks at a time as the instruction set
// holds, the blocks left over one at a time; both give the same bytes.
void compressBlockRow(const unsigned char* image, int width, int height, int channels, int by,
                      unsigned char* to);

// The whole image, its block rows shared out over the workers.
std::vector<unsigned char> compressImage(const unsigned char* image, int width, int height,
                                         int channels, TextureWorkers& workers);

} // namespace dxt
