// The image check and both decoders over files: the samples of every format
// pass and SOIL decodes them, the variants SOIL refuses go to the second
// decoder, and whatever the check lets through (cut-short samples, inputs
// saved from fuzzing in regressions/) decodes or fails without crashing. Run
// under ASan in the sanitizer build, and under valgrind (SOIL is not
// instrumented). The format-by-format tables of the check are in tests/images.

#include "tests/images/image_test_support.h"
#include "tests/test_folder.h"

#include <cstdint>
#include <functional>
#include <string>

namespace {

using namespace imagetest;

TEST(ImageCheck, SamplesOfEveryFormatPassAndDecode) {
    struct Case {
        const char* file;
        int width, height, channels;
    };
    const Case cases[] = {
        {"colour.jpg", 24, 16, 3}, {"grey.jpg", 24, 16, 1},     {"rgb.png", 24, 16, 3},
        {"rgba.png", 24, 16, 4},   {"palette.png", 24, 16, 3},  {"grey.png", 24, 16, 1},
        {"bmp3.bmp", 24, 16, 3},   {"palette.bmp", 24, 16, 3},  {"truecolour.tga", 24, 16, 3},
        {"rle.tga", 24, 16, 3},    {"palette.tga", 24, 16, 3},  {"raw.psd", 24, 16, 3},
        {"rle.psd", 24, 16, 3},    {"radiance.hdr", 24, 16, 3}, {"dxt1.dds", 8, 4, 3},
    };
    for (const Case& c : cases) {
        const fs::path path = kSamples / c.file;
        const Bytes bytes = sample(c.file);
        EXPECT_EQ(imageFileRejection(path.string()), "") << c.file;
        EXPECT_EQ(imageDataRejection(bytes.data(), bytes.size()), "") << c.file;
        const Decoded d = decodeFile(path);
        EXPECT_TRUE(d.loaded) << c.file << ": " << d.text;
        EXPECT_EQ(d.width, c.width) << c.file;
        EXPECT_EQ(d.height, c.height) << c.file;
        EXPECT_EQ(d.channels, c.channels) << c.file;
    }
}

// Valid variants SOIL refuses: the check lets them through (a progressive
// JPEG is not corrupt), SOIL gives its reason, the second decoder reads them.
TEST(ImageCheck, VariantsSoilRefusesPassAndTheSecondDecoderReadsThem) {
    struct Case {
        const char* file;
        int channels;
    };
    const Case cases[] = {
        {"variant-progressive.jpg", 3}, {"variant-16bit.png", 3},    {"variant-16bit-alpha.png", 4},
        {"variant-interlaced.png", 3},  {"variant-1bit.png", 3},     {"variant-2bit.png", 3},
        {"variant-4bit.png", 3},        {"variant-red-1bit.png", 3}, {"variant-masks-alpha.bmp", 4},
        {"variant-565.bmp", 3},         {"variant-v5-4bit.bmp", 3},  {"variant-1bit.bmp", 3},
        {"variant-rle8.bmp", 4},        {"variant-rle4.bmp", 4},
    };
    for (const Case& c : cases) {
        const fs::path path = kSamples / c.file;
        const Bytes bytes = sample(c.file);
        EXPECT_EQ(imageFileRejection(path.string()), "") << c.file;
        EXPECT_EQ(imageDataRejection(bytes.data(), bytes.size()), "") << c.file;
        EXPECT_FALSE(decodeFile(path).loaded) << c.file;
        for (const FallbackImage& f :
             {decodeFallbackFile(path.string()), decodeFallbackData(bytes.data(), bytes.size())}) {
            EXPECT_TRUE(f.decoded()) << c.file << ": " << f.reason;
            EXPECT_EQ(f.width, 32) << c.file;
            EXPECT_EQ(f.height, 32) << c.file;
            EXPECT_EQ(f.channels, c.channels) << c.file;
        }
    }
}

// The second decoder answers only for the signatures it was given; for
// anything else SOIL's own reason stands.
TEST(ImageCheck, SecondDecoderLeavesOtherFormatsAlone) {
    Bytes text;
    append(text, "BM is not a bitmap header\n");
    for (const Bytes& bytes :
         {sample("truecolour.tga"), sample("raw.psd"), sample("dxt1.dds"), text}) {
        const FallbackImage f = decodeFallbackData(bytes.data(), bytes.size());
        EXPECT_FALSE(f.attempted);
    }
    EXPECT_FALSE(decodeFallbackFile((kSamples / "missing.png").string()).attempted);
}

// BMP headers the second decoder would trust are refused by the check before
// it runs, and by the second decoder itself: a colour count that makes it
// allocate gigabytes, pixels placed or running past the end of the file.
// Run-length data that stops early leaves the rows it never reached for the
// second decoder to fill (transparent); the check refuses it only when fewer
// bytes remain than the least coding of every pixel takes.
TEST(ImageCheck, SecondDecoderRefusesBmpHeadersItWouldTrust) {
    struct Case {
        const char* name;
        std::function<Bytes()> build;
        const char* checkReason;
        const char* decoderReason;
    };
    const Case cases[] = {
        {"colour count of 0xFF000000 in 264 bytes (found by the fuzzer)",
         [] { return readFile(kRegressions / "bmp-colour-table-4-gib.bmp"); },
         "truncated BMP data: 462 bytes for 32 x 32", "corrupt BMP colour table"},
        {"pixel offset past the end",
         [] {
             Bytes b = sample("variant-v5-4bit.bmp");
             putLE(b, 10, 4, static_cast<std::uint32_t>(b.size() + 1));
             return b;
         },
         "truncated BMP data: 714 bytes for 32 x 32", "truncated BMP data"},
        {"rows cut short",
         [] {
             Bytes b = sample("variant-masks-alpha.bmp");
             b.pop_back();
             return b;
         },
         "truncated BMP data: 4233 bytes for 32 x 32", "truncated BMP data"},
        {"run-length data cut short",
         [] {
             Bytes b = sample("variant-rle4.bmp");
             b.resize(b.size() - 20);
             return b;
         },
         "", ""},
    };
    const TestFolder dir;
    for (const Case& c : cases) {
        const Bytes bytes = c.build();
        writeFile(dir.path / "bmp", bytes);
        EXPECT_EQ(expectSafe(bytes, dir.path / "bmp", c.name), c.checkReason) << c.name;
        for (const FallbackImage& f : {decodeFallbackData(bytes.data(), bytes.size()),
                                       decodeFallbackFile((dir.path / "bmp").string())}) {
            EXPECT_TRUE(f.attempted) << c.name;
            EXPECT_EQ(f.reason, c.decoderReason) << c.name;
        }
    }
}

// The second decoder reads a JPEG up to its end-of-image marker: bytes after
// it (cameras and editors leave some) leave the image whole, while a stream
// cut before it is refused, also when a segment before the cut holds an end
// marker of its own (an embedded thumbnail's).
TEST(ImageCheck, SecondDecoderTellsTrailingBytesFromAJpegCutShort) {
    const Bytes whole = sample("variant-progressive.jpg");
    const Bytes afterStart(whole.begin() + 2, whole.end());
    const Bytes app1WithEnd = {0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x06, 0xFF, 0xD9, 0xFF, 0xD9};
    Bytes trailing = whole;
    append(trailing, std::string("\xFF\xE1\x00\x04"
                                 "ab",
                                 6));
    Bytes cut = app1WithEnd + afterStart;
    cut.resize(cut.size() - 40);
    struct Case {
        const char* name;
        Bytes bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"six bytes after the end", trailing, ""},
        {"a second image after the end", whole + whole, ""},
        {"an end marker inside a segment", app1WithEnd + afterStart, ""},
        {"cut short after a segment holding an end marker", cut, "truncated JPEG data"},
    };
    const FallbackImage reference = decodeFallbackData(whole.data(), whole.size());
    ASSERT_TRUE(reference.decoded()) << reference.reason;
    const TestFolder dir;
    for (const Case& c : cases) {
        EXPECT_EQ(expectSafe(c.bytes, dir.path / "jpeg", c.name), "") << c.name;
        writeFile(dir.path / "jpeg", c.bytes);
        for (const FallbackImage& f : {decodeFallbackData(c.bytes.data(), c.bytes.size()),
                                       decodeFallbackFile((dir.path / "jpeg").string())}) {
            EXPECT_EQ(f.reason, c.reason) << c.name;
            if (f.decoded()) {
                EXPECT_EQ(f.pixels, reference.pixels) << c.name;
            }
        }
    }
}

// Every sample cut at many lengths: refused, or decoded (or failed) safely.
TEST(ImageCheck, CutShortSamplesAreSafe) {
    const TestFolder dir;
    for (const auto& entry : fs::directory_iterator(kSamples)) {
        const Bytes whole = readFile(entry.path());
        for (std::size_t length :
             {std::size_t{1}, std::size_t{2}, std::size_t{4}, std::size_t{8}, std::size_t{17},
              std::size_t{30}, std::size_t{60}, std::size_t{100}, std::size_t{127},
              whole.size() / 2, whole.size() - 1}) {
            if (length >= whole.size()) {
                continue;
            }
            const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
            writeFile(dir.path / "cut", cut);
            expectSafe(cut, dir.path / "cut",
                       entry.path().filename().string() + " cut to " + std::to_string(length));
        }
    }
}

// Inputs the fuzzer found crashing, hanging or otherwise interesting.
TEST(ImageCheck, SavedFuzzInputsAreSafe) {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(kRegressions)) {
        if (entry.path().filename().string().front() == '.') {
            continue;
        }
        expectSafe(readFile(entry.path()), entry.path(), entry.path().filename().string());
        ++count;
    }
    EXPECT_GT(count, 0);
}

} // namespace
