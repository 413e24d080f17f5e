// Our uncompressed DDS decoder against SOIL's: the same size, channels and
// bytes, with and without alpha and mipmaps; and what it leaves to SOIL.

#include "images/dds_decoder.h"

#include "tests/images/image_test_support.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

using namespace imagetest;

// Feeds ddsOf the header fields a case varies; the defaults describe a plain RGB file without
// mipmaps. The cases fill it by position, as in {false, 0, flags, 0x44}, so reordering the fields
// would silently change what they test.
struct DdsSpec {
    bool alpha = false;
    std::uint32_t mipmaps = 0;
    std::uint32_t headerFlags = 0x1 | 0x2 | 0x4 | 0x1000;
    std::uint32_t formatFlags = 0x40;
    std::uint32_t caps2 = 0;
};

// 19 x 23 pixels of noise (mipmaps 9 x 11, ...).
Bytes ddsOf(const DdsSpec& s) {
    constexpr std::uint32_t kWidth = 19;
    constexpr std::uint32_t kHeight = 23;
    const std::uint32_t channels = s.alpha ? 4 : 3;
    Bytes b(128, 0);
    std::memcpy(b.data(), "DDS ", 4);
    putLE(b, 4, 4, 124);
    putLE(b, 8, 4, s.headerFlags);
    putLE(b, 12, 4, kHeight);
    putLE(b, 16, 4, kWidth);
    putLE(b, 28, 4, s.mipmaps);
    putLE(b, 76, 4, 32);
    putLE(b, 80, 4, s.formatFlags | (s.alpha ? 0x1 : 0));
    putLE(b, 88, 4, channels * 8);
    // The extra bits go in only when there is more than the base level, so counts of 0 and 1 both
    // describe a file without a chain.
    putLE(b, 108, 4, 0x1000 | (s.mipmaps > 1 ? 0x400008 : 0));
    putLE(b, 112, 4, s.caps2);
    std::uint32_t pixels = 0;
    for (std::uint32_t level = 0; level < std::max(1u, s.mipmaps); ++level) {
        // Each level halves both sides, rounding down but never below 1: five levels are 19 x 23,
        // 9 x 11, 4 x 5, 2 x 2 and 1 x 1, or 561 pixels.
        pixels += std::max(1u, kWidth >> level) * std::max(1u, kHeight >> level);
    }
    for (std::uint32_t i = 0; i < pixels * channels; ++i) {
        // Shifts bind tighter than the exclusive or, so byte 16 is 1424 ^ 1, cut to 145. The
        // pattern is the same on every run.
        b.push_back(static_cast<unsigned char>(i * 89 ^ i >> 4));
    }
    return b;
}

TEST(DdsDecoder, PixelsAreSoils) {
    const struct {
        const char* name;
        Bytes dds;
    } cases[] = {
        {"RGB", ddsOf({})},
        {"RGBA", ddsOf({true})},
        {"RGBA with mipmaps", ddsOf({true, 5})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int width = 0, height = 0, channels = 0;
        // The final 0 asks for no conversion, so SOIL reports the file's own 3 or 4 channels.
        unsigned char* soil = SOIL_load_image_from_memory(
            c.dds.data(), static_cast<int>(c.dds.size()), &width, &height, &channels, 0);
        ASSERT_NE(soil, nullptr) << SOIL_last_result();
        // Copied out before SOIL's buffer is freed on the next line.
        const Bytes want(soil, soil + static_cast<std::size_t>(width) * height * channels);
        SOIL_free_image_data(soil);
        const FallbackImage got = decodeDdsData(c.dds.data(), c.dds.size());
        ASSERT_TRUE(got.decoded());
        EXPECT_EQ(got.width, width);
        EXPECT_EQ(got.height, height);
        EXPECT_EQ(got.channels, channels);
        EXPECT_TRUE(got.pixels == want);
    }
}

TEST(DdsDecoder, LeavesOtherDdsFilesToSoil) {
    Bytes cut = ddsOf({true});
    cut.pop_back();
    const struct {
        const char* name;
        Bytes dds;
    } cases[] = {
        {"compressed", sample("dxt1.dds")},
        {"FourCC and RGB", ddsOf({false, 0, 0x1 | 0x2 | 0x4 | 0x1000, 0x44})},
        {"no pixel format flag", ddsOf({false, 0, 0x1 | 0x2 | 0x4})},
        {"cube map", ddsOf({false, 0, 0x1 | 0x2 | 0x4 | 0x1000, 0x40, 0x200})},
        {"a byte short", cut},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Tests attempted and not decoded(), since a file tried and then given up on would not be
        // left to SOIL.
        EXPECT_FALSE(decodeDdsData(c.dds.data(), c.dds.size()).attempted);
    }
}

} // namespace
