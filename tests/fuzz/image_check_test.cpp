// The image check against the real SOIL: sample images of every format must
// pass and decode, hostile headers must be refused with their reason, and
// whatever the check lets through (cut-short files, saved fuzzer inputs) must
// decode or fail without crashing. Run under ASan in the sanitizer build.

#include "images/image_check.h"

#include "images/fallback_decoder.h"

#include <SOIL/SOIL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

const fs::path kSamples = VELDRUNE_IMAGE_SAMPLES;
const fs::path kRegressions = VELDRUNE_IMAGE_REGRESSIONS;
const std::string kUnknownType = "Image not of any known type, or corrupt";

Bytes readFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

Bytes sample(const std::string& name) {
    Bytes bytes = readFile(kSamples / name);
    EXPECT_FALSE(bytes.empty()) << name;
    return bytes;
}

void writeFile(const fs::path& path, const Bytes& bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

void putLE(Bytes& b, std::size_t at, int count, std::uint32_t value) {
    for (int i = 0; i < count; ++i) {
        b.at(at + static_cast<std::size_t>(i)) = static_cast<unsigned char>(value >> (8 * i));
    }
}

void putBE(Bytes& b, std::size_t at, int count, std::uint32_t value) {
    for (int i = 0; i < count; ++i) {
        b.at(at + static_cast<std::size_t>(i)) =
            static_cast<unsigned char>(value >> (8 * (count - 1 - i)));
    }
}

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

void append(Bytes& b, const std::string& text) {
    b.insert(b.end(), text.begin(), text.end());
}

std::size_t find(const Bytes& b, const std::string& text) {
    const auto at =
        std::search(b.begin(), b.end(), text.begin(), text.end(), [](unsigned char byte, char c) {
            return byte == static_cast<unsigned char>(c);
        });
    EXPECT_NE(at, b.end()) << text;
    return static_cast<std::size_t>(at - b.begin());
}

// A private directory, removed with everything in it.
struct TempDir {
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "image-check-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~TempDir() { fs::remove_all(path); }
    fs::path path;
};

struct Decoded {
    bool loaded = false;
    int width = 0;
    int height = 0;
    int channels = 0;
    std::string text;
};

// SOIL's own texture call hands over uninitialised size variables; a
// non-zero start shows a decoder that succeeds without setting them.
constexpr int kUnsetSide = 0x7fff;

Decoded finish(unsigned char* pixels, int width, int height, int channels) {
    Decoded d{pixels != nullptr, width, height, channels, SOIL_last_result()};
    SOIL_free_image_data(pixels);
    return d;
}

Decoded decodeMemory(const Bytes& b) {
    int w = kUnsetSide, h = kUnsetSide, c = 0;
    unsigned char* p =
        SOIL_load_image_from_memory(b.data(), static_cast<int>(b.size()), &w, &h, &c, 0);
    return finish(p, w, h, c);
}

Decoded decodeFile(const fs::path& path) {
    int w = kUnsetSide, h = kUnsetSide, c = 0;
    unsigned char* p = SOIL_load_image(path.c_str(), &w, &h, &c, 0);
    return finish(p, w, h, c);
}

void expectSizeInLimits(const Decoded& d, const std::string& label) {
    EXPECT_GT(d.width, 0) << label;
    EXPECT_GT(d.height, 0) << label;
    EXPECT_LE(std::uint64_t(d.width) * std::uint64_t(d.height), kMaxImagePixels) << label;
}

// What must hold for any input: both checks agree; when they accept, SOIL
// decodes from memory and from the file without crashing, and so does the
// second decoder where SOIL fails, as the texture library does; a decoded
// image has a size inside the limits. Returns the checks' reason for
// refusing ("" when they accept).
std::string expectSafe(const Bytes& bytes, const fs::path& file, const std::string& label) {
    const std::string reason = imageDataRejection(bytes.data(), bytes.size());
    EXPECT_EQ(imageFileRejection(file.string()), reason) << label;
    if (!reason.empty()) {
        return reason;
    }
    for (const Decoded& d : {decodeMemory(bytes), decodeFile(file)}) {
        if (d.loaded) {
            expectSizeInLimits(d, label);
            continue;
        }
        for (const FallbackImage& f :
             {decodeFallbackData(bytes.data(), bytes.size()), decodeFallbackFile(file.string())}) {
            if (f.decoded()) {
                expectSizeInLimits({true, f.width, f.height, f.channels, ""}, label);
                EXPECT_EQ(f.pixels.size(),
                          std::size_t(f.width) * std::size_t(f.height) * std::size_t(f.channels))
                    << label;
            }
        }
    }
    return reason;
}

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

// BMP headers the second decoder would trust are refused before it runs:
// a colour count that makes it allocate gigabytes, pixels placed or
// running past the end of the file.
TEST(ImageCheck, SecondDecoderRefusesBmpHeadersItWouldTrust) {
    struct Case {
        const char* name;
        std::function<Bytes()> build;
        const char* reason;
    };
    const Case cases[] = {
        {"colour count of 0xFF000000 in 264 bytes (found by the fuzzer)",
         [] { return readFile(kRegressions / "bmp-colour-table-4-gib.bmp"); },
         "corrupt BMP colour table"},
        {"pixel offset past the end",
         [] {
             Bytes b = sample("variant-v5-4bit.bmp");
             putLE(b, 10, 4, static_cast<std::uint32_t>(b.size() + 1));
             return b;
         },
         "truncated BMP data"},
        {"rows cut short",
         [] {
             Bytes b = sample("variant-masks-alpha.bmp");
             b.pop_back();
             return b;
         },
         "truncated BMP data"},
        {"run-length data cut short: rows left out stay transparent",
         [] {
             Bytes b = sample("variant-rle4.bmp");
             b.resize(b.size() - 20);
             return b;
         },
         ""},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const Bytes bytes = c.build();
        EXPECT_EQ(expectSafe(bytes, dir.path / "bmp", c.name), "") << c.name;
        writeFile(dir.path / "bmp", bytes);
        for (const FallbackImage& f : {decodeFallbackData(bytes.data(), bytes.size()),
                                       decodeFallbackFile((dir.path / "bmp").string())}) {
            EXPECT_TRUE(f.attempted) << c.name;
            EXPECT_EQ(f.reason, c.reason) << c.name;
        }
    }
}

// Writes a width and height into a sample's header.
using SizeSetter = std::function<void(Bytes&, std::uint32_t, std::uint32_t)>;

struct SizedFormat {
    const char* sample;
    SizeSetter set;
};

const SizedFormat kJpeg{"colour.jpg", [](Bytes& b, std::uint32_t w, std::uint32_t h) {
                            const std::size_t sof = find(b, "\xFF\xC0");
                            putBE(b, sof + 5, 2, h);
                            putBE(b, sof + 7, 2, w);
                        }};
const SizedFormat kPng{"rgb.png", [](Bytes& b, std::uint32_t w, std::uint32_t h) {
                           putBE(b, 16, 4, w);
                           putBE(b, 20, 4, h);
                       }};
const SizedFormat kBmp{"bmp3.bmp", [](Bytes& b, std::uint32_t w, std::uint32_t h) {
                           putLE(b, 18, 4, w);
                           putLE(b, 22, 4, h);
                       }};
const SizedFormat kBmp5{"variant-masks-alpha.bmp", [](Bytes& b, std::uint32_t w, std::uint32_t h) {
                            putLE(b, 18, 4, w);
                            putLE(b, 22, 4, h);
                        }};
const SizedFormat kTga{"truecolour.tga", [](Bytes& b, std::uint32_t w, std::uint32_t h) {
                           putLE(b, 12, 2, w);
                           putLE(b, 14, 2, h);
                       }};
const SizedFormat kPsd{"raw.psd", [](Bytes& b, std::uint32_t w, std::uint32_t h) {
                           putBE(b, 14, 4, h);
                           putBE(b, 18, 4, w);
                       }};
const SizedFormat kDds{"dxt1.dds", [](Bytes& b, std::uint32_t w, std::uint32_t h) {
                           putLE(b, 12, 4, h);
                           putLE(b, 16, 4, w);
                       }};
const SizedFormat kHdr{
    "radiance.hdr", [](Bytes& b, std::uint32_t w, std::uint32_t h) {
        const std::size_t at = find(b, "-Y 16 +X 24\n");
        const std::string line = "-Y " + std::to_string(static_cast<std::int32_t>(h)) + " +X " +
                                 std::to_string(w) + "\n";
        b.erase(b.begin() + static_cast<std::ptrdiff_t>(at),
                b.begin() + static_cast<std::ptrdiff_t>(at + 12));
        b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), line.begin(), line.end());
    }};

TEST(ImageCheck, DeclaredSizesOutsideTheLimitsAreRefused) {
    struct Case {
        const SizedFormat* format;
        std::uint32_t width, height;
        const char* reason;
    };
    const char* const huge = "image too large: 32768 x 32768";
    const Case cases[] = {
        {&kJpeg, 32768, 32768, huge},
        {&kPng, 32768, 32768, huge},
        {&kBmp, 32768, 32768, huge},
        {&kBmp5, 32768, 32768, huge},
        {&kTga, 32768, 32768, huge},
        {&kPsd, 32768, 32768, huge},
        {&kDds, 32768, 32768, huge},
        {&kHdr, 32768, 32768, huge},
        // Limits: 16384 a side, 2^26 pixels.
        {&kPng, 16384, 4096, ""},
        {&kPng, 16385, 1, "image too large: 16385 x 1"},
        {&kPng, 16384, 4097, "image too large: 16384 x 4097"},
        {&kDds, 16384, 16384, "image too large: 16384 x 16384"},
        {&kPng, 0, 16, "bad image size: 0 x 16"},
        {&kJpeg, 24, 0, "bad image size: 24 x 0"},
        {&kPsd, 24, 0, "bad image size: 24 x 0"},
        // A negative BMP height only flips the rows; its magnitude counts.
        {&kBmp, 24, static_cast<std::uint32_t>(-16), ""},
        {&kBmp, 24, 0x80000000u, "image too large: 24 x 2147483648"},
        {&kBmp, 0xFFFFFFE8u, 16, "bad image size: -24 x 16"},
        {&kHdr, 24, static_cast<std::uint32_t>(-16), "bad image size: 24 x -16"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        Bytes bytes = sample(c.format->sample);
        c.format->set(bytes, c.width, c.height);
        const std::string label = std::string(c.format->sample) + " " + std::to_string(c.width) +
                                  " x " + std::to_string(c.height);
        EXPECT_EQ(imageDataRejection(bytes.data(), bytes.size()), c.reason) << label;
        writeFile(dir.path / "sized", bytes);
        EXPECT_EQ(imageFileRejection((dir.path / "sized").string()), c.reason) << label;
    }
}

// 33 KB whose DDS header claims 32768 x 32768 DXT1 pixels: SOIL's buffer size
// wraps to zero in 32 bits and it writes the blocks anyway. The name ends in
// .jpg, which SOIL ignores as the check does.
TEST(ImageCheck, DdsBombIsRefusedWhateverItsName) {
    Bytes bomb = sample("dxt1.dds");
    kDds.set(bomb, 32768, 32768);
    bomb.resize(33 * 1024, 0);
    TempDir dir;
    writeFile(dir.path / "carpet.jpg", bomb);
    EXPECT_EQ(imageFileRejection((dir.path / "carpet.jpg").string()),
              "image too large: 32768 x 32768");
    EXPECT_EQ(imageDataRejection(bomb.data(), bomb.size()), "image too large: 32768 x 32768");
}

// Cases SOIL handles safely keep its own text; what could block is refused.
TEST(ImageCheck, PathsThatAreNotImagesKeepSoilsTextOrAreRefused) {
    TempDir dir;
    writeFile(dir.path / "empty.png", {});
    Bytes text;
    append(text, "just some words\nand a second line\n");
    writeFile(dir.path / "notes.jpg", text);
    fs::create_directory(dir.path / "folder.png");
    ASSERT_EQ(mkfifo((dir.path / "pipe.png").c_str(), 0600), 0);
    struct Case {
        const char* name;
        const char* reason;
        const char* soilText; // nullptr: SOIL must not be called
    };
    const Case cases[] = {
        {"missing.png", "", "Unable to open file"},  {"empty.png", "", kUnknownType.c_str()},
        {"notes.jpg", "", kUnknownType.c_str()},     {"folder.png", "", kUnknownType.c_str()},
        {"pipe.png", "not a regular file", nullptr},
    };
    for (const Case& c : cases) {
        const fs::path path = dir.path / c.name;
        EXPECT_EQ(imageFileRejection(path.string()), c.reason) << c.name;
        if (c.soilText != nullptr) {
            const Decoded d = decodeFile(path);
            EXPECT_FALSE(d.loaded) << c.name;
            EXPECT_EQ(d.text, c.soilText) << c.name;
        }
    }
    EXPECT_EQ(imageDataRejection(text.data(), 0), "");
    EXPECT_EQ(imageDataRejection(text.data(), text.size()), "");
}

// --- Builders for hostile files ---------------------------------------------

Bytes pngChunk(const std::string& type, const Bytes& data) {
    Bytes chunk(4, 0);
    putBE(chunk, 0, 4, static_cast<std::uint32_t>(data.size()));
    append(chunk, type);
    chunk.insert(chunk.end(), data.begin(), data.end());
    std::uint32_t crc =
        static_cast<std::uint32_t>(crc32(0, chunk.data() + 4, static_cast<uInt>(chunk.size() - 4)));
    chunk.resize(chunk.size() + 4);
    putBE(chunk, chunk.size() - 4, 4, crc);
    return chunk;
}

// An 8-bit greyscale PNG whose one IDAT holds `idat`.
Bytes pngWithData(std::uint32_t width, std::uint32_t height, const Bytes& idat) {
    Bytes ihdr(13, 0);
    putBE(ihdr, 0, 4, width);
    putBE(ihdr, 4, 4, height);
    ihdr[8] = 8;
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (const Bytes& chunk :
         {pngChunk("IHDR", ihdr), pngChunk("IDAT", idat), pngChunk("IEND", {})}) {
        png.insert(png.end(), chunk.begin(), chunk.end());
    }
    return png;
}

Bytes deflate(std::size_t zeros) {
    const Bytes raw(zeros, 0);
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    Bytes out(size);
    compress(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
    out.resize(size);
    return out;
}

// A 2 x 2 RGB PSD, run-length coded, with `runs` as the pixel data.
Bytes psdWithRuns(const Bytes& runs) {
    Bytes psd;
    append(psd, "8BPS");
    psd.resize(26 + 12 + 2, 0);
    putBE(psd, 4, 2, 1);  // version
    putBE(psd, 12, 2, 3); // channels
    putBE(psd, 14, 4, 2); // height
    putBE(psd, 18, 4, 2); // width
    putBE(psd, 22, 2, 8); // depth
    putBE(psd, 24, 2, 3); // RGB
    putBE(psd, 38, 2, 1); // run-length coded: `runs` starts with 2 bytes per row per channel
    psd.insert(psd.end(), runs.begin(), runs.end());
    return psd;
}

// A Radiance file 8 pixels wide (the narrowest SOIL run-length codes).
Bytes hdrWithScanlines(std::uint32_t height, const Bytes& data) {
    Bytes hdr;
    append(hdr, "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y " + std::to_string(height) + " +X 8\n");
    hdr.insert(hdr.end(), data.begin(), data.end());
    return hdr;
}

// One scanline of 8 pixels: each component a single run of 8.
Bytes hdrRunScanline() {
    return {2, 2, 0, 8, 128 + 8, 1, 128 + 8, 2, 128 + 8, 3, 128 + 8, 128};
}

// JPEG with comment segments long enough to carry the frame header past the
// first window of a file read.
Bytes jpegWithLongComments(std::uint32_t width, std::uint32_t height) {
    Bytes jpeg = sample("colour.jpg");
    kJpeg.set(jpeg, width, height);
    Bytes comment = {0xFF, 0xFE, 0, 0};
    constexpr std::uint32_t kCommentLength = 30000;
    putBE(comment, 2, 2, kCommentLength);
    comment.resize(2 + kCommentLength, 'c');
    for (int i = 0; i < 2; ++i) {
        jpeg.insert(jpeg.begin() + 2, comment.begin(), comment.end());
    }
    return jpeg;
}

TEST(ImageCheck, HeadersThatWouldCrashOrHangSoilAreRefused) {
    struct Case {
        const char* name;
        std::function<Bytes()> build;
        const char* reason;
    };
    const Bytes rle = hdrRunScanline();
    const Case cases[] = {
        {"JPEG segment of length 0 (SOIL loops)",
         [] {
             Bytes b = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x00};
             const Bytes rest = sample("colour.jpg");
             b.insert(b.end(), rest.begin() + 2, rest.end());
             return b;
         },
         "corrupt JPEG segment length"},
        {"JPEG Huffman table of 4080 codes (SOIL overruns its stack)",
         [] {
             Bytes b = sample("colour.jpg");
             const std::size_t dht = find(b, "\xFF\xC4");
             b.at(dht + 4) = 0x13; // AC table 3, the last in SOIL's decoder
             std::fill_n(b.begin() + static_cast<std::ptrdiff_t>(dht + 5), 16, 255);
             return b;
         },
         "corrupt JPEG Huffman table"},
        {"JPEG scan using a Huffman table never defined (SOIL decodes stack garbage)",
         [] {
             Bytes b = sample("colour.jpg");
             const std::size_t sos = find(b, "\xFF\xDA");
             b.at(sos + 6) = 0x33; // first component: DC and AC slot 3
             return b;
         },
         "JPEG scan uses an undefined table"},
        {"JPEG without quantisation tables",
         [] {
             Bytes b = sample("colour.jpg");
             for (std::size_t dqt = find(b, "\xFF\xDB"); dqt < b.size() && b[dqt + 1] == 0xDB;) {
                 const std::size_t length = std::size_t{b[dqt + 2]} << 8 | b[dqt + 3];
                 b.erase(b.begin() + static_cast<std::ptrdiff_t>(dqt),
                         b.begin() + static_cast<std::ptrdiff_t>(dqt + 2 + length));
             }
             return b;
         },
         "JPEG scan uses an undefined table"},
        {"Progressive JPEG whose AC scan uses a table never defined",
         [] {
             Bytes b = sample("variant-progressive.jpg");
             // The first scan with a spectral start above 0 codes AC coefficients.
             std::size_t sos = find(b, "\xFF\xDA");
             while (b.at(sos + 4) != 1 || b.at(sos + 7) == 0) {
                 sos = sos + 2 +
                       find(Bytes(b.begin() + static_cast<std::ptrdiff_t>(sos + 2), b.end()),
                            "\xFF\xDA");
             }
             b.at(sos + 6) = 0x03; // AC slot 3
             return b;
         },
         "JPEG scan uses an undefined table"},
        {"Progressive JPEG, tables defined between scans",
         [] { return sample("variant-progressive.jpg"); }, ""},
        {"JPEG cut inside a segment length",
         [] {
             return Bytes{0xFF, 0xD8, 0xFF, 0xE0};
         },
         "truncated JPEG segment"},
        {"JPEG frame header beyond the first read window",
         [] { return jpegWithLongComments(32768, 32768); }, "image too large: 32768 x 32768"},
        {"JPEG frame header beyond the first read window, sane",
         [] { return jpegWithLongComments(24, 16); }, ""},
        {"PNG chunk longer than the file",
         [] {
             Bytes b = sample("rgb.png");
             putBE(b, find(b, "IDAT") - 4, 4, 0xFFFFFFF0u);
             return b;
         },
         "truncated PNG chunk"},
        {"PNG image data stopping mid-stream",
         [] {
             Bytes data = deflate(17 * 16);
             data.resize(data.size() / 2);
             return pngWithData(16, 16, data);
         },
         "truncated PNG image data"},
        {"PNG 16 x 16 inflating to 1 MiB", [] { return pngWithData(16, 16, deflate(1 << 20)); },
         "corrupt PNG image data"},
        {"PNG image data that is not deflate", [] { return pngWithData(16, 16, Bytes(40, 0xAB)); },
         "corrupt PNG image data"},
        {"PNG 16 x 16 of valid data", [] { return pngWithData(16, 16, deflate(17 * 16)); }, ""},
        {"PSD run writing past the channel (SOIL overflows)",
         [] {
             return psdWithRuns({0, 2, 0, 2, 0, 2, 0, 2, 0, 2, 0, 2, 127, 1});
         },
         "corrupt PSD run-length data"},
        {"PSD repeat run writing past the channel",
         [] {
             return psdWithRuns(Bytes(12, 0) + Bytes{0x81, 7});
         },
         "corrupt PSD run-length data"},
        {"PSD exact runs",
         [] {
             return psdWithRuns(Bytes(12, 0) + Bytes{0xFD, 1, 0xFD, 2, 0xFD, 3});
         },
         ""},
        {"PSD without channels (SOIL reports 0 channels)",
         [] {
             Bytes b = sample("raw.psd");
             putBE(b, 12, 2, 0);
             return b;
         },
         "unsupported PSD channel count: 0"},
        {"PSD with 5 channels (SOIL reports 5 over 4-channel pixels)",
         [] {
             Bytes b = sample("raw.psd");
             putBE(b, 12, 2, 5);
             return b;
         },
         "unsupported PSD channel count: 5"},
        {"PSD section longer than the file",
         [] {
             Bytes b = sample("raw.psd");
             putBE(b, 26, 4, 0xFFFFFFF0u);
             return b;
         },
         "truncated PSD"},
        {"DDS header cut short (SOIL copies 128 bytes)",
         [] {
             Bytes b = sample("dxt1.dds");
             b.resize(121);
             return b;
         },
         "truncated DDS header"},
        {"DDS blocks cut short",
         [] {
             Bytes b = sample("dxt1.dds");
             b.pop_back();
             return b;
         },
         "truncated DDS data"},
        {"DDS mipmap count of 2^32 - 1 (SOIL skips each)",
         [] {
             Bytes b = sample("dxt1.dds");
             putLE(b, 28, 4, 0xFFFFFFFFu);
             putLE(b, 108, 4, 0x401008u);
             return b;
         },
         "bad DDS mipmap count: 4294967295"},
        {"DDS cube map faces missing",
         [] {
             Bytes b = sample("dxt1.dds");
             putLE(b, 12, 4, 8);
             putLE(b, 112, 4, 0x200);
             return b;
         },
         "truncated DDS data"},
        {"Radiance file without its FORMAT line (SOIL converts a null image)",
         [] {
             Bytes b = sample("radiance.hdr");
             const std::size_t at = find(b, "FORMAT=");
             b.erase(b.begin() + static_cast<std::ptrdiff_t>(at),
                     b.begin() + static_cast<std::ptrdiff_t>(at + 23));
             return b;
         },
         "unsupported HDR header"},
        {"Radiance run count of 0 (SOIL loops)",
         [] {
             return hdrWithScanlines(1, {2, 2, 0, 8, 0});
         },
         "corrupt HDR run-length data"},
        {"Radiance run past the scanline (SOIL overflows)",
         [] {
             return hdrWithScanlines(1, {2, 2, 0, 8, 128 + 9, 1});
         },
         "corrupt HDR run-length data"},
        {"Radiance scanline of the wrong width",
         [] {
             return hdrWithScanlines(1, {2, 2, 0, 9});
         },
         "corrupt HDR scanline length"},
        {"Radiance data cut short", [rle] { return hdrWithScanlines(2, rle); },
         "truncated HDR data"},
        {"Radiance flat pixels cut short", [] { return hdrWithScanlines(1, Bytes(31, 0x80)); },
         "truncated HDR data"},
        {"Radiance flat pixels", [] { return hdrWithScanlines(1, Bytes(32, 0x80)); }, ""},
        {"Radiance run-length scanlines", [rle] { return hdrWithScanlines(2, rle + rle); }, ""},
        {"TGA palette of 255-bit entries (SOIL overflows its stack)",
         [] {
             Bytes b = sample("palette.tga");
             b.at(7) = 255;
             return b;
         },
         "unsupported TGA palette"},
        {"TGA indexed without palette entries",
         [] {
             Bytes b = sample("palette.tga");
             putLE(b, 5, 2, 0);
             return b;
         },
         "unsupported TGA palette"},
        {"TGA true colour with a colour map of 0-bit entries (SOIL reports 0 channels)",
         [] {
             Bytes b = sample("rle.tga");
             b.at(1) = 1;
             return b;
         },
         "unsupported TGA palette"},
        {"TGA palette cut short",
         [] {
             Bytes b = sample("palette.tga");
             b.resize(30);
             return b;
         },
         "truncated TGA palette"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const Bytes bytes = c.build();
        writeFile(dir.path / "hostile", bytes);
        EXPECT_EQ(expectSafe(bytes, dir.path / "hostile", c.name), c.reason) << c.name;
    }
}

// Every sample cut at many lengths: refused, or decoded (or failed) safely.
TEST(ImageCheck, CutShortSamplesAreSafe) {
    TempDir dir;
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
