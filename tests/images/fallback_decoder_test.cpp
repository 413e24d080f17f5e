// The second decoder hands on GdkPixbuf's own buffer, its rows packed in
// place where GdkPixbuf pads them to whole 32-bit words.

#include "images/fallback_decoder.h"

#include "tests/images/image_test_support.h"

#include <cstdint>
#include <string>

namespace {

using namespace imagetest;

// Each channel of texel (x, y) full or empty, so that 5:6:5 keeps it exactly.
Bytes colourAt(int x, int y) {
    const int bits = (x * 3 + y * 5 + x * y) % 8;
    return {static_cast<unsigned char>(bits & 1 ? 255 : 0),
            static_cast<unsigned char>(bits & 2 ? 255 : 0),
            static_cast<unsigned char>(bits & 4 ? 255 : 0)};
}

// A 5:6:5 BMP (bit-field masks after a version 3 header), bottom row first,
// which SOIL refuses and GdkPixbuf decodes to 3 channels.
Bytes bmp565(int width, int height) {
    const std::size_t headers = 14 + 40 + 12;
    const std::size_t rowBytes = (static_cast<std::size_t>(width) * 2 + 3) / 4 * 4;
    Bytes b(headers + rowBytes * static_cast<std::size_t>(height), 0);
    b[0] = 'B';
    b[1] = 'M';
    putLE(b, 2, 4, static_cast<std::uint32_t>(b.size()));
    putLE(b, 10, 4, headers);
    putLE(b, 14, 4, 40);
    putLE(b, 18, 4, static_cast<std::uint32_t>(width));
    putLE(b, 22, 4, static_cast<std::uint32_t>(height));
    putLE(b, 26, 2, 1);
    putLE(b, 28, 2, 16);
    putLE(b, 30, 4, 3);
    putLE(b, 34, 4, static_cast<std::uint32_t>(rowBytes * static_cast<std::size_t>(height)));
    putLE(b, 54, 4, 0xF800);
    putLE(b, 58, 4, 0x07E0);
    putLE(b, 62, 4, 0x001F);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Bytes c = colourAt(x, y);
            const std::uint32_t packed =
                (c[0] ? 0xF800u : 0) | (c[1] ? 0x07E0u : 0) | (c[2] ? 0x1Fu : 0);
            putLE(b,
                  headers + rowBytes * static_cast<std::size_t>(height - 1 - y) +
                      static_cast<std::size_t>(x) * 2,
                  2, packed);
        }
    }
    return b;
}

// Widths whose rows of 3 bytes a texel GdkPixbuf pads (1, 2, 3, 5, 6, 7) and
// one it does not (4): every texel in its place, from memory and from a
// file; a copy of the image keeps its pixels once the original lets go.
TEST(FallbackDecoder, RowsArePackedWhateverThePixbufsPadding) {
    TempDir dir;
    const int height = 5;
    for (int width = 1; width <= 7; ++width) {
        SCOPED_TRACE("width " + std::to_string(width));
        Bytes want;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                want = want + colourAt(x, y);
            }
        }
        const Bytes file = bmp565(width, height);
        writeFile(dir.path / "565.bmp", file);
        for (FallbackImage image : {decodeFallbackData(file.data(), file.size()),
                                    decodeFallbackFile((dir.path / "565.bmp").string())}) {
            ASSERT_TRUE(image.decoded()) << image.reason;
            EXPECT_EQ(image.width, width);
            EXPECT_EQ(image.height, height);
            ASSERT_EQ(image.channels, 3);
            EXPECT_TRUE(image.pixels == want);
            const FallbackImage copy = image;
            image.pixels.clear();
            EXPECT_TRUE(image.pixels.empty());
            EXPECT_TRUE(copy.pixels == want);
        }
    }
}

} // namespace
