#pragma once

// An image file read once, whole, into memory: the check, the content hash
// and every decoder then look at those bytes, so a file changed, swapped or
// replaced by a FIFO after it was read changes nothing of the load.

#include <cstdint>
#include <string>
#include <vector>

// Largest file read: the largest raw image the check takes (kMaxImagePixels
// of 4 bytes, 256 MiB) and 1 MiB of headers and metadata.
inline constexpr std::uint64_t kMaxImageFileBytes = (std::uint64_t{1} << 28) + (1u << 20);

struct ImageFileBytes {
    // Empty after a failure, and for an empty file or a folder (which no
    // decoder reads).
    std::vector<unsigned char> bytes;
    // "" when read; otherwise SOIL's words for a file that cannot be opened
    // ("Unable to open file"), "not a regular file" for a FIFO, device or
    // socket (opened without blocking and never read), or why the read failed.
    std::string failure;
};

// Opens the path once, without following it into a FIFO or device, and reads
// at most kMaxImageFileBytes: the size it has when opened.
ImageFileBytes readImageFile(const std::string& path);
