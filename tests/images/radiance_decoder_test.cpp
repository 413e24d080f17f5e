// Our Radiance decoder against SOIL's: the same size and the same bytes for
// every mantissa under every exponent, in flat and run-length scanlines and
// in files that switch from one to the other, since the texture made from
// them must be the one SOIL's decoding made.

#include "images/radiance_decoder.h"

#include "tests/images/image_test_support.h"

#include <cstdint>
#include <string>

namespace {

using namespace imagetest;

Bytes radianceHeader(std::uint32_t width, std::uint32_t height) {
    Bytes b;
    append(b, "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y " + std::to_string(height) + " +X " +
                  std::to_string(width) + "\n");
    return b;
}

// 256 x 256 pixels: row y holds exponent y, column x mantissa x in red and
// other mantissas in green and blue, so that red meets every pair.
Bytes everyPixel(std::uint32_t x, std::uint32_t y) {
    return {static_cast<unsigned char>(x), static_cast<unsigned char>(255 - x),
            static_cast<unsigned char>(x * 7), static_cast<unsigned char>(y)};
}

// One run-length scanline of 256 pixels: per component two literals of 128,
// or, for the exponent, a single repeated byte in two runs.
Bytes rleScanline(std::uint32_t y) {
    Bytes b = {2, 2, 1, 0};
    for (std::uint32_t component = 0; component < 3; ++component) {
        for (std::uint32_t half = 0; half < 2; ++half) {
            b.push_back(128);
            for (std::uint32_t x = half * 128; x < half * 128 + 128; ++x) {
                b.push_back(everyPixel(x, y)[component]);
            }
        }
    }
    return b + Bytes{128 + 127,
                     static_cast<unsigned char>(y),
                     128 + 127,
                     static_cast<unsigned char>(y),
                     2,
                     static_cast<unsigned char>(y),
                     static_cast<unsigned char>(y)};
}

// `rleRows` run-length scanlines, then, unless all 256 are, the whole image
// again in flat pixels: a scanline that does not start like a run-length
// one starts a flat image at the top row.
Bytes everyPair(std::uint32_t rleRows) {
    Bytes b = radianceHeader(256, 256);
    for (std::uint32_t y = 0; y < rleRows; ++y) {
        const Bytes line = rleScanline(y);
        b.insert(b.end(), line.begin(), line.end());
    }
    for (std::uint32_t y = 0; y < 256 && rleRows < 256; ++y) {
        for (std::uint32_t x = 0; x < 256; ++x) {
            const Bytes pixel = everyPixel(x, y);
            b.insert(b.end(), pixel.begin(), pixel.end());
        }
    }
    return b;
}

TEST(RadianceDecoder, BytesAreSoilsInEveryLayout) {
    struct Case {
        const char* name;
        Bytes file;
    };
    Bytes narrow = radianceHeader(7, 3);
    for (std::uint32_t i = 0; i < 21; ++i) {
        narrow = narrow + everyPixel(i * 12, 100 + i);
    }
    const Case cases[] = {
        {"flat scanlines", everyPair(0)},
        {"run-length scanlines", everyPair(256)},
        {"100 run-length scanlines, then a whole flat image", everyPair(100)},
        {"narrower than a run-length scanline", narrow},
        {"sample", sample("radiance.hdr")},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir.path / "image.hdr";
        writeFile(file, c.file);
        ASSERT_EQ(imageFileRejection(file.string()), "");
        int w = 0, h = 0, channels = 0;
        unsigned char* soil = SOIL_load_image(file.c_str(), &w, &h, &channels, SOIL_LOAD_AUTO);
        ASSERT_NE(soil, nullptr);
        const Bytes expected(soil, soil + std::size_t(w) * std::size_t(h) * std::size_t(channels));
        SOIL_free_image_data(soil);
        const FallbackImage ours = decodeRadianceData(c.file.data(), c.file.size());
        ASSERT_TRUE(ours.decoded()) << ours.reason;
        EXPECT_EQ(ours.width, w);
        EXPECT_EQ(ours.height, h);
        EXPECT_EQ(ours.channels, channels);
        EXPECT_TRUE(ours.pixels == expected);
    }
}

// Other formats are left to SOIL; a Radiance file that ends early fails.
TEST(RadianceDecoder, LeavesOtherFormatsAndRefusesShortData) {
    const Bytes png = sample("rgb.png");
    EXPECT_FALSE(isRadianceData(png.data(), png.size()));
    EXPECT_FALSE(decodeRadianceData(png.data(), png.size()).attempted);
    Bytes cut = everyPair(100);
    cut.resize(cut.size() - 1);
    EXPECT_TRUE(isRadianceData(cut.data(), cut.size()));
    const FallbackImage image = decodeRadianceData(cut.data(), cut.size());
    EXPECT_TRUE(image.attempted);
    EXPECT_EQ(image.reason, "truncated HDR data");
    EXPECT_TRUE(image.pixels.empty());
}

} // namespace
