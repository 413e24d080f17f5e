#pragma once

#include <array>
#include <string_view>

// The image formats Veldrune reads: those SOIL decodes, each checked before
// SOIL sees it. Named to the user in the error window, and the open-file
// dialog's "Images" filter lists their file endings.
inline constexpr std::string_view kReadableFormatsText = "PNG, JPEG, BMP, TGA, PSD, HDR and DDS";
inline constexpr std::array<std::string_view, 8> kReadableExtensions = {
    "png", "jpg", "jpeg", "bmp", "tga", "psd", "hdr", "dds"};
