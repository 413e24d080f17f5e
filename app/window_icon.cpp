/*
 * Decodes the embedded PNGs one after another with SOIL and appends each to a single flat list, in
 * the array's order.
 */
#include "app/window_icon.h"

#include <SOIL/SOIL.h>

#include "app/embedded_file.h"

// The PNG files of desktop/icons, smallest first (app/CMakeLists.txt).
extern const EmbeddedFile kWindowIconPngs[];
extern const std::size_t kWindowIconPngsCount;

namespace {

constexpr int kRgba = 4;

} // namespace

std::vector<unsigned long> windowIconProperty() {
    std::vector<unsigned long> property;
    for (std::size_t i = 0; i < kWindowIconPngsCount; ++i) {
        const EmbeddedFile& png = kWindowIconPngs[i];
        int width = 0;
        int height = 0;
        int channels = 0;
        // SOIL_LOAD_RGBA forces four bytes a pixel whatever the file holds, which the stride kRgba
        // relies on.
        unsigned char* rgba = SOIL_load_image_from_memory(
            png.bytes, static_cast<int>(png.size), &width, &height, &channels, SOIL_LOAD_RGBA);
        if (rgba == nullptr) {
            // One failure also drops the pictures already appended, so the caller never gets a
            // partial list.
            return {};
        }
        property.push_back(static_cast<unsigned long>(width));
        property.push_back(static_cast<unsigned long>(height));
        const std::size_t pixels =
            static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
        for (std::size_t p = 0; p < pixels; ++p) {
            const unsigned char* c = rgba + p * kRgba;
            // Widened before shifting, since an alpha of 128 or more shifted by 24 would overflow
            // int. Bytes 11 22 33 80 (hex) become 0x80112233.
            property.push_back(static_cast<unsigned long>(c[3]) << 24 |
                               static_cast<unsigned long>(c[0]) << 16 |
                               static_cast<unsigned long>(c[1]) << 8 | c[2]);
        }
        SOIL_free_image_data(rgba);
    }
    return property;
}
