// Our true-colour TGA decoder against SOIL's: the same size, channels and
// bytes, whichever way the rows run; and what it leaves to SOIL.

#include "images/tga_decoder.h"

#include "tests/images/image_test_support.h"

#include <cstdint>
#include <string>

namespace {

using namespace imagetest;

// 37 x 11 pixels of noise after a 5-byte image id.
Bytes tgaOf(unsigned type, unsigned bits, bool topDown, unsigned colourMap = 0) {
    constexpr std::uint32_t kWidth = 37;
    constexpr std::uint32_t kHeight = 11;
    // A nonzero id moves the pixels from offset 18 to 23, so a decoder that ignores the id length
    // reads the wrong bytes.
    constexpr std::uint32_t kIdBytes = 5;
    Bytes b(18 + kIdBytes);
    b[0] = kIdBytes;
    // Only the flag is set; the map's length fields stay zero and no map data follows.
    b[1] = static_cast<unsigned char>(colourMap);
    b[2] = static_cast<unsigned char>(type);
    putLE(b, 12, 2, kWidth);
    putLE(b, 14, 2, kHeight);
    b[16] = static_cast<unsigned char>(bits);
    // Bit 0x20 says that the first stored row is the top one. The low bits, 8 here, are the same
    // for both directions.
    b[17] = topDown ? 0x28 : 0x08;
    // The 407 pixels take 1221 bytes at 24 bits and 1628 at 32.
    for (std::uint32_t i = 0; i < kWidth * kHeight * bits / 8; ++i) {
        // Grouped as (i * 97) ^ (i >> 3): for i = 8 this is 776 ^ 1 = 777, stored as 9.
        b.push_back(static_cast<unsigned char>(i * 97 ^ i >> 3));
    }
    return b;
}

TEST(TgaDecoder, PixelsAreSoils) {
    const struct {
        const char* name;
        Bytes tga;
    } cases[] = {
        {"24 bits, bottom up", tgaOf(2, 24, false)}, {"24 bits, top down", tgaOf(2, 24, true)},
        {"32 bits, bottom up", tgaOf(2, 32, false)}, {"32 bits, top down", tgaOf(2, 32, true)},
        {"sample", sample("truecolour.tga")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int width = 0, height = 0, channels = 0;
        // The 0 keeps the file's own channel count, so 24 and 32 bits are compared with their own
        // layouts.
        unsigned char* soil = SOIL_load_image_from_memory(
            c.tga.data(), static_cast<int>(c.tga.size()), &width, &height, &channels, 0);
        ASSERT_NE(soil, nullptr) << SOIL_last_result();
        const Bytes want(soil, soil + static_cast<std::size_t>(width) * height * channels);
        SOIL_free_image_data(soil);
        const FallbackImage got = decodeTgaData(c.tga.data(), c.tga.size());
        // A failure here ends the whole test, not just this case, since the fields below would
        // mean nothing.
        ASSERT_TRUE(got.decoded());
        EXPECT_EQ(got.width, width);
        EXPECT_EQ(got.height, height);
        EXPECT_EQ(got.channels, channels);
        EXPECT_TRUE(got.pixels == want);
    }
}

TEST(TgaDecoder, LeavesOtherTgasToSoil) {
    Bytes cut = tgaOf(2, 32, false);
    // The file shrinks from 23 + 1628 = 1651 bytes to 1650, while the header still promises the
    // full image.
    cut.pop_back();
    const struct {
        const char* name;
        Bytes tga;
    } cases[] = {
        {"run-length", tgaOf(10, 32, false)},
        {"16 bits", tgaOf(2, 16, false)},
        {"grey", tgaOf(3, 8, false)},
        {"colour map", tgaOf(2, 24, false, 1)},
        {"a byte short", cut},
        {"sample, colour-mapped", sample("palette.tga")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(decodeTgaData(c.tga.data(), c.tga.size()).attempted);
    }
}

} // namespace
