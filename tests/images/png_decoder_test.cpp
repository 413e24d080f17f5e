// Our 8-bit PNG decoder against SOIL's: the same size, channels and bytes
// for every colour type, with and without a transparent colour, every row
// filter and rows split over several IDAT chunks; and what it leaves to
// SOIL, it leaves whole.

#include "images/png_decoder.h"

#include "tests/images/image_test_support.h"

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace imagetest;

// Empty pixels mean SOIL could not decode the data, so callers check them before they trust the
// size and channel fields.
struct SoilImage {
    int width = 0;
    int height = 0;
    int channels = 0;
    Bytes pixels;
};

// The final 0 asks SOIL to keep the file's own channel count, so that count can be compared too.
// The pixels are copied out, which lets SOIL's buffer be freed here.
SoilImage soilDecode(const Bytes& png) {
    SoilImage image;
    unsigned char* p = SOIL_load_image_from_memory(png.data(), static_cast<int>(png.size()),
                                                   &image.width, &image.height, &image.channels, 0);
    if (p != nullptr) {
        // The cast comes first so that the whole product is computed as std::size_t and not as
        // int.
        image.pixels.assign(p, p + static_cast<std::size_t>(image.width) * image.height *
                                       image.channels);
    }
    SOIL_free_image_data(p);
    return image;
}

// Builds the chunk in a buffer of its own, because the checksum needs type and body side by side,
// then appends it to the file. An empty body gives 8 + 0 + 4 = 12 bytes, the size kEndChunkBytes
// relies on.
void appendChunk(Bytes& png, const char* type, const Bytes& body) {
    Bytes chunk(8);
    putBE(chunk, 0, 4, static_cast<std::uint32_t>(body.size()));
    chunk.insert(chunk.end(), body.begin(), body.end());
    std::memcpy(chunk.data() + 4, type, 4);
    // The checksum covers type and body but not the length field, hence the offset of 4 at both
    // places.
    const auto crc =
        static_cast<std::uint32_t>(crc32(0, chunk.data() + 4, static_cast<uInt>(chunk.size() - 4)));
    chunk.resize(chunk.size() + 4);
    putBE(chunk, chunk.size() - 4, 4, crc);
    png.insert(png.end(), chunk.begin(), chunk.end());
}

// The tests fill this by position, so reordering fields changes their meaning: {"RGB", 2, 3, {},
// {}, 0, 5} sets extraBytes to 0 and filter to 5.
struct PngSpec {
    const char* name;
    unsigned colourType;
    unsigned samples;
    Bytes plte;
    Bytes trns;
    // Filtered bytes past the rows, which the image does not hold.
    std::size_t extraBytes = 0;
    // Replaces every row's filter byte when set.
    int filter = -1;
    // A palette index written into the first pixel.
    int firstIndex = -1;
};

// 61 x 37 pixels of noise (palette indices below 4), rows filtered with each
// filter in turn, deflated and split into IDAT chunks of 500 bytes.
Bytes pngOf(const PngSpec& s) {
    constexpr std::uint32_t kWidth = 61;
    constexpr std::uint32_t kHeight = 37;
    constexpr std::size_t kIdatBytes = 500;
    // At 8 bits a sample is one byte, so an RGB row is 61 * 3 = 183 bytes, or 184 in raw once its
    // filter byte is added.
    const std::size_t rowBytes = kWidth * s.samples;
    Bytes raw;
    // PNG filters treat the row above the first one as zeros.
    Bytes prior(rowBytes, 0);
    for (std::uint32_t y = 0; y < kHeight; ++y) {
        Bytes row(rowBytes);
        for (std::size_t i = 0; i < rowBytes; ++i) {
            const auto noise = static_cast<unsigned char>((i * 97 + y * 31) ^ (i * y * 13));
            // Palette indices stay within 0 to 3, the four entries of kPalette; a larger one would
            // make an otherwise valid file invalid.
            row[i] = s.colourType == 3 ? noise % 4 : noise;
        }
        if (s.colourType != 3 && y % 3 == 0) {
            // A run of the transparent colour's bytes (each trns byte pair's low byte).
            for (std::size_t i = 0; i < s.samples && 2 * i + 1 < s.trns.size(); ++i) {
                // With trns {0, 40, 0, 50, 0, 60} the first pixel of rows 0, 3, 6 and so on
                // becomes 40, 50, 60. Palette images are left out because their trns bytes are
                // alphas by index, not a colour.
                row[i] = s.trns[2 * i + 1];
            }
        }
        if (y == 0 && s.firstIndex >= 0) {
            row[0] = static_cast<unsigned char>(s.firstIndex);
        }
        // Without an override the rows cycle through filters 0 to 4, the five that PNG defines.
        const unsigned filter = s.filter >= 0 ? static_cast<unsigned>(s.filter) : y % 5;
        raw.push_back(static_cast<unsigned char>(filter));
        for (std::size_t i = 0; i < rowBytes; ++i) {
            // The neighbours are the same sample of the pixel to the left (a), above (b) and above
            // left (c), so the step back is s.samples bytes. They come from unfiltered rows, which
            // is what a decoder has rebuilt by the time it needs them.
            const int a = i >= s.samples ? row[i - s.samples] : 0;
            const int b = prior[i];
            const int c = i >= s.samples ? prior[i - s.samples] : 0;
            const int p = a + b - c;
            // Ties go to a, then b, then c, and a decoder must break them alike. For a = 10, b =
            // 25, c = 20, p is 15 and the distances are 5, 10 and 5, so a wins over c.
            const int paeth =
                std::abs(p - a) <= std::abs(p - b) && std::abs(p - a) <= std::abs(p - c) ? a
                : std::abs(p - b) <= std::abs(p - c)                                     ? b
                                                                                         : c;
            // The zeros after the fifth entry let an undefined filter such as 5 be written with
            // its row bytes unchanged, so only the filter number is wrong.
            const int predicted[] = {0, a, b, (a + b) / 2, paeth, 0, 0, 0};
            // Differences wrap modulo 256: 5 - 10 is stored as 251, and adding 10 again gives 5.
            raw.push_back(static_cast<unsigned char>(row[i] - predicted[filter % 8]));
        }
        prior = row;
    }
    // The extra bytes go into the same deflated stream as the rows, so they show up only when it
    // is inflated.
    raw.resize(raw.size() + s.extraBytes, 0);
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    Bytes packed(packedSize);
    compress(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()));
    // compress replaces the upper bound in packedSize with the real length; without this cut the
    // IDAT data would end in unused bytes.
    packed.resize(packedSize);

    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Bytes 10 to 12 stay zero: deflate, the standard filter set and no interlacing.
    Bytes ihdr(13);
    putBE(ihdr, 0, 4, kWidth);
    putBE(ihdr, 4, 4, kHeight);
    ihdr[8] = 8;
    ihdr[9] = static_cast<unsigned char>(s.colourType);
    appendChunk(png, "IHDR", ihdr);
    // An ancillary chunk ahead of the rows, which a decoder has to skip.
    // LeavesToSoilWhatItDoesNotRead renames it to make a critical one.
    appendChunk(png, "tEXt", Bytes{'a', 0, 'b'});
    // PNG wants PLTE before tRNS, and both before the first IDAT.
    if (!s.plte.empty()) {
        appendChunk(png, "PLTE", s.plte);
    }
    if (!s.trns.empty()) {
        appendChunk(png, "tRNS", s.trns);
    }
    for (std::size_t at = 0; at < packed.size(); at += kIdatBytes) {
        const auto end =
            packed.begin() + static_cast<std::ptrdiff_t>(std::min(packed.size(), at + kIdatBytes));
        appendChunk(png, "IDAT", Bytes(packed.begin() + static_cast<std::ptrdiff_t>(at), end));
    }
    appendChunk(png, "IEND", {});
    return png;
}

// Four RGB entries, matching the noise % 4 in pngOf; index 4 is the first one past the end.
const Bytes kPalette = {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 99, 199};

// The trns {0, 128} case is shorter than its palette: entries 0 and 1 get those alphas, and
// entries 2 and 3 count as opaque.
TEST(PngDecoder, PixelsAreSoilsForEveryColourType) {
    std::vector<std::pair<std::string, Bytes>> files;
    for (const PngSpec& s : {
             PngSpec{"grey", 0, 1, {}, {}},
             PngSpec{"grey and alpha", 4, 2, {}, {}},
             PngSpec{"RGB", 2, 3, {}, {}},
             PngSpec{"RGB, suggested palette", 2, 3, kPalette, {}},
             PngSpec{"RGBA", 6, 4, {}, {}},
             PngSpec{"palette", 3, 1, kPalette, {}},
             PngSpec{"palette, two entries transparent", 3, 1, kPalette, {0, 128}},
         }) {
        files.emplace_back(s.name, pngOf(s));
    }
    for (const char* name : {"grey.png", "palette.png", "quadrants-alpha.png", "quadrants.png",
                             "red.png", "rgb.png", "rgba.png", "two-colour.png"}) {
        files.emplace_back(name, sample(name));
    }
    for (const auto& [name, png] : files) {
        SCOPED_TRACE(name);
        const SoilImage want = soilDecode(png);
        ASSERT_FALSE(want.pixels.empty()) << SOIL_last_result();
        const FallbackImage got = decodePngData(png.data(), png.size());
        ASSERT_TRUE(got.decoded());
        EXPECT_EQ(got.width, want.width);
        EXPECT_EQ(got.height, want.height);
        EXPECT_EQ(got.channels, want.channels);
        // Compared as a bool so that a mismatch does not print both pixel buffers.
        EXPECT_TRUE(got.pixels == want.pixels);
    }
}

// Anything it does not read as a valid PNG is SOIL's to decode or refuse.
// IEND: its length, type and checksum, no data.
constexpr std::size_t kEndChunkBytes = 12;

TEST(PngDecoder, AncillaryChunksAfterTheRowsAreReadPast) {
    const Bytes plain = pngOf({"RGB", 2, 3, {}, {}});
    // Dropping IEND makes room for tIME between the last IDAT and a new IEND.
    Bytes png(plain.begin(), plain.end() - kEndChunkBytes);
    appendChunk(png, "tIME", Bytes(7, 1));
    appendChunk(png, "IEND", {});
    const FallbackImage image = decodePngData(png.data(), png.size());
    ASSERT_TRUE(image.decoded());
    EXPECT_EQ(image.pixels, decodePngData(plain.data(), plain.size()).pixels);
}

TEST(PngDecoder, LeavesToSoilWhatItDoesNotRead) {
    Bytes unknownCritical = pngOf({"RGB", 2, 3, {}, {}});
    const std::size_t text = find(unknownCritical, "tEXt");
    // The upper-case first letter marks a chunk as critical, so a decoder that does not know it
    // may not skip it.
    std::memcpy(unknownCritical.data() + text, "TEXt", 4);
    // The same image with its IEND chunk renamed or cut off: SOIL refuses both.
    Bytes endRenamed = pngOf({"RGB", 2, 3, {}, {}});
    std::memcpy(endRenamed.data() + find(endRenamed, "IEND"), "AEND", 4);
    Bytes endCut = pngOf({"RGB", 2, 3, {}, {}});
    endCut.resize(endCut.size() - kEndChunkBytes);
    const struct {
        const char* name;
        Bytes png;
    } cases[] = {
        {"unknown critical chunk after the rows", endRenamed},
        {"no IEND", endCut},
        {"unknown filter", pngOf({"RGB", 2, 3, {}, {}, 0, 5})},
        {"filtered bytes past the rows", pngOf({"RGB", 2, 3, {}, {}, 1})},
        {"palette index past the palette", pngOf({"palette", 3, 1, kPalette, {}, 0, -1, 4})},
        {"palette image without a palette", pngOf({"palette", 3, 1, {}, {}})},
        {"transparent colour in an RGBA image",
         pngOf({"RGBA", 6, 4, {}, {0, 1, 0, 2, 0, 3, 0, 4}})},
        // SOIL's image then has more channels than it says: its own to make.
        {"grey, transparent colour", pngOf({"grey", 0, 1, {}, {0, 77}})},
        {"RGB, transparent colour", pngOf({"RGB", 2, 3, {}, {0, 40, 0, 50, 0, 60}})},
        {"unknown critical chunk", unknownCritical},
        {"16 bits a sample", sample("variant-16bit.png")},
        {"interlaced", sample("variant-interlaced.png")},
        {"not a PNG", sample("colour.jpg")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The check is on attempted, since a decoder can also attempt a file and fail, as the
        // Radiance tests show.
        EXPECT_FALSE(decodePngData(c.png.data(), c.png.size()).attempted);
    }
}

} // namespace
