// Our four-channel PSD decoder against SOIL's: the same size, channels and
// bytes; what it leaves to SOIL; and no byte read again once reported.

#include "images/psd_decoder.h"

#include "tests/images/image_test_support.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

using namespace imagetest;

// `channels` raw planes of 8 bits, of 29 x 131 pixels of noise (more than
// two bands of rows), after sections of 3, 5 and 7 bytes.
Bytes psdOf(std::uint32_t channels, std::uint32_t depth = 8, std::uint32_t compression = 0) {
    constexpr std::uint32_t kWidth = 29;
    constexpr std::uint32_t kHeight = 131;
    // Bytes that are not set below stay zero, among them the reserved ones at 6 to 11.
    Bytes b(26);
    std::memcpy(b.data(), "8BPS", 4);
    putBE(b, 4, 2, 1);
    putBE(b, 12, 2, channels);
    putBE(b, 14, 4, kHeight);
    putBE(b, 18, 4, kWidth);
    putBE(b, 22, 2, depth);
    putBE(b, 24, 2, 3);
    // Each section's length field leaves out its own 4 bytes, so the three take 7 + 9 + 11 = 27.
    // The compression field is thus at 53 and the planes start at 55.
    for (const std::uint32_t length : {3u, 5u, 7u}) {
        Bytes section(4 + length, static_cast<unsigned char>(length));
        putBE(section, 0, 4, length);
        b = b + section;
    }
    b = b + Bytes{0, static_cast<unsigned char>(compression)};
    // Four channels at 8 bits make 29 * 131 * 4 = 15196 bytes, and 16 bits double that. The
    // compression argument changes only its field; the data stays raw.
    for (std::uint32_t i = 0; i < kWidth * kHeight * channels * depth / 8; ++i) {
        // Multiplication and shift bind tighter than ^: for i = 64 this is 7232 ^ 2, whose low
        // byte is 66.
        b.push_back(static_cast<unsigned char>(i * 113 ^ i >> 5));
    }
    return b;
}

TEST(PsdDecoder, PixelsAreSoilsAndNoByteIsReadAgain) {
    const Bytes psd = psdOf(4);
    int width = 0, height = 0, channels = 0;
    unsigned char* soil = SOIL_load_image_from_memory(psd.data(), static_cast<int>(psd.size()),
                                                      &width, &height, &channels, 0);
    ASSERT_NE(soil, nullptr) << SOIL_last_result();
    const Bytes want(soil, soil + static_cast<std::size_t>(width) * height * channels);
    SOIL_free_image_data(soil);
    // Each reported range is spoilt at once.
    Bytes spoilt = psd;
    std::size_t reported = 0;
    // The decoder reads from the very buffer the callback overwrites, so a byte read after being
    // reported would come back as 0x5A and spoil the comparison with SOIL's pixels.
    const FallbackImage got =
        decodePsdData(spoilt.data(), spoilt.size(), [&](std::size_t begin, std::size_t end) {
            // A failed ASSERT leaves only the lambda, which skips the fill for a bad range while
            // decoding goes on.
            ASSERT_LE(begin, end);
            ASSERT_LE(end, spoilt.size());
            std::fill(spoilt.begin() + static_cast<std::ptrdiff_t>(begin),
                      spoilt.begin() + static_cast<std::ptrdiff_t>(end), 0x5A);
            reported += end - begin;
        });
    ASSERT_TRUE(got.decoded());
    EXPECT_EQ(got.width, width);
    EXPECT_EQ(got.height, height);
    EXPECT_EQ(got.channels, channels);
    EXPECT_TRUE(got.pixels == want);
    // Raw planes hold one byte for each output sample, so the ranges must add up to 15196; a gap
    // or an overlap alone would change the sum.
    EXPECT_EQ(reported, want.size());
}

TEST(PsdDecoder, LeavesOtherPsdsToSoil) {
    Bytes cut = psdOf(4);
    // One byte fewer than the header's size calls for, with everything else valid.
    cut.pop_back();
    const struct {
        const char* name;
        Bytes psd;
    } cases[] = {
        {"three channels", psdOf(3)},
        {"16 bits", psdOf(4, 16)},
        {"run-length", psdOf(4, 8, 1)},
        {"a byte short", cut},
        {"sample, run-length", sample("rle.psd")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(decodePsdData(c.psd.data(), c.psd.size()).attempted);
    }
}

} // namespace
