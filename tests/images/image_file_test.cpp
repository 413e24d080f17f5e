// The one read of an image file: what it reads, and what it never reads
// (a FIFO or a device, which could block or never end, is refused at once).

#include "images/image_file.h"

#include "images/image_check.h"
#include "images/radiance_decoder.h"
#include "images/tga_decoder.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>
#include <istream>

#include "image_test_support.h"

namespace {

using namespace imagetest;

TEST(ImageFile, ReadsRegularFilesWholeAndNothingElse) {
    TempDir dir;
    const Bytes png = sample("rgb.png");
    writeFile(dir.path / "image.png", png);
    writeFile(dir.path / "empty", {});
    ASSERT_EQ(mkfifo((dir.path / "fifo").c_str(), 0600), 0);
    // Past the limit by one byte, with no blocks behind it.
    { std::ofstream(dir.path / "huge"); }
    fs::resize_file(dir.path / "huge", kMaxImageFileBytes + 1);
    struct Case {
        std::string path;
        Bytes bytes;
        std::string failure;
    };
    const Case cases[] = {
        {(dir.path / "image.png").string(), png, ""},
        {(dir.path / "empty").string(), {}, ""},
        {dir.path.string(), {}, ""},
        {(dir.path / "missing.png").string(), {}, "Unable to open file"},
        {(dir.path / "fifo").string(), {}, "not a regular file"},
        {"/dev/zero", {}, "not a regular file"},
        {(dir.path / "huge").string(),
         {},
         "file too large: " + std::to_string(kMaxImageFileBytes + 1) + " bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const ImageFileBytes file = readImageFile(c.path);
        EXPECT_EQ(file.failure, c.failure);
        EXPECT_TRUE(Bytes(file.bytes.data(), file.bytes.data() + file.bytes.size()) == c.bytes);
    }
}

// Pages given back read as zeros; the bytes after them are kept.
TEST(ImageFile, GivenBackPagesReadAsZerosAndTheRestIsKept) {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    FileBytes bytes(3 * page);
    std::fill(bytes.data(), bytes.data() + bytes.size(), static_cast<unsigned char>(7));
    bytes.releaseBefore(2 * page + 1);
    EXPECT_EQ(std::count(bytes.data(), bytes.data() + 2 * page, 0), static_cast<long>(2 * page));
    EXPECT_EQ(std::count(bytes.data() + 2 * page, bytes.data() + 3 * page, 7),
              static_cast<long>(page));
}

// A chunk of `size` bytes of `fill`, with its checksum.
Bytes pngChunk(const char* type, std::size_t size, unsigned char fill) {
    Bytes chunk(8 + size + 4, fill);
    putBE(chunk, 0, 4, static_cast<std::uint32_t>(size));
    std::memcpy(chunk.data() + 4, type, 4);
    putBE(chunk, 8 + size, 4,
          static_cast<std::uint32_t>(crc32(0, chunk.data() + 4, static_cast<uInt>(4 + size))));
    return chunk;
}

// The check of a file streamed from its first 64 bytes is the check of its
// bytes in memory, and every byte is seen once, in order: for PNGs whose
// chunks lie across the stream's blocks, and whose data is cut short or
// corrupt there.
TEST(ImageFile, StreamedFileIsCheckedAsInMemoryAndSeenWhole) {
    constexpr std::size_t kHead = 64;
    constexpr std::size_t kIhdrEnd = 33;
    const Bytes png = sample("variant-16bit.png");
    // Ancillary chunks of 100 000 and 70 000 bytes before the pixels, so
    // that the check skips across blocks of 64 KiB.
    const auto padded = [&png](const Bytes& tail) {
        Bytes b(png.begin(), png.begin() + kIhdrEnd);
        b = b + pngChunk("teXt", 100000, 'a') + pngChunk("zzZz", 70000, 'b');
        return b + Bytes(png.begin() + kIhdrEnd, png.end()) + tail;
    };
    Bytes cut = padded({});
    cut.resize(cut.size() - 30);
    Bytes corrupt = padded({});
    corrupt[find(corrupt, "IDAT") + 6] ^= 0xFF;
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"chunks across blocks", padded({})},
        {"bytes after its end", padded(Bytes(90000, 7))},
        {"cut short", cut},
        {"corrupt data", corrupt},
        {"the sample alone", png},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(dir.path / "image.png", c.bytes);
        ImageFile file((dir.path / "image.png").string());
        ASSERT_EQ(file.failure(), "");
        ASSERT_EQ(file.size(), c.bytes.size());
        Bytes head(kHead);
        head.resize(file.read(head.data(), head.size()));
        Bytes seen = head;
        ImageFileStream stream(file, head.data(), head.size(),
                               [&seen](const unsigned char* block, std::size_t size) {
                                   seen.insert(seen.end(), block, block + size);
                               });
        std::istream in(&stream);
        EXPECT_EQ(imageStreamRejection(in, file.size()),
                  imageDataRejection(c.bytes.data(), c.bytes.size()));
        stream.drain();
        EXPECT_TRUE(seen == c.bytes);
    }
}

// A 16-bit BMP with 5:6:5 colour masks (a variant only the second decoder
// reads), 256 x 256: 128 KiB of rows, more than one block of its feed.
Bytes bmp565() {
    constexpr int kSide = 256;
    constexpr std::size_t kPixelsAt = 14 + 40 + 12;
    Bytes b(kPixelsAt + kSide * kSide * 2);
    b[0] = 'B';
    b[1] = 'M';
    putLE(b, 2, 4, static_cast<std::uint32_t>(b.size()));
    putLE(b, 10, 4, kPixelsAt);
    putLE(b, 14, 4, 40);
    putLE(b, 18, 4, kSide);
    putLE(b, 22, 4, kSide);
    putLE(b, 26, 2, 1);
    putLE(b, 28, 2, 16);
    putLE(b, 30, 4, 3); // colour masks
    putLE(b, 54, 4, 0xF800);
    putLE(b, 58, 4, 0x07E0);
    putLE(b, 62, 4, 0x001F);
    for (std::size_t i = kPixelsAt; i < b.size(); ++i) {
        b[i] = static_cast<unsigned char>(i * 37 + i / 512);
    }
    return b;
}

// A Radiance file 7 pixels wide (too narrow for run-length scanlines) and
// 5000 high: 140 KB of flat pixels.
Bytes flatRadiance() {
    Bytes b;
    append(b, "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 5000 +X 7\n");
    for (std::size_t i = 0; i < 7 * 5000; ++i) {
        b.insert(b.end(), {static_cast<unsigned char>(i * 13), static_cast<unsigned char>(i * 7),
                           static_cast<unsigned char>(i), 128});
    }
    return b;
}

// Our decoders are told to let go of what they have read: the bytes before
// each offset they report are spoilt at once, and the image is still the
// one decoded from whole data.
TEST(ImageFile, DecodersReadNoByteAgainOnceTheyHaveReportedIt) {
    const struct {
        const char* name;
        Bytes data;
    } cases[] = {{"BMP with colour masks", bmp565()},
                 {"flat Radiance", flatRadiance()},
                 {"true-colour TGA", sample("truecolour.tga")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes& whole = c.data;
        const bool radiance = isRadianceData(whole.data(), whole.size());
        const bool tga = decodeTgaData(whole.data(), whole.size()).attempted;
        const auto decode = [radiance, tga](const Bytes& data,
                                            const std::function<void(std::size_t)>& readUpTo) {
            return radiance ? decodeRadianceData(data.data(), data.size(), readUpTo)
                   : tga    ? decodeTgaData(data.data(), data.size(), readUpTo)
                            : decodeFallbackData(data.data(), data.size(), readUpTo);
        };
        const FallbackImage want = decode(whole, {});
        ASSERT_TRUE(want.decoded()) << want.reason;
        Bytes spoilt = whole;
        std::size_t reported = 0;
        const FallbackImage got = decode(spoilt, [&](std::size_t offset) {
            ASSERT_GE(offset, reported);
            ASSERT_LE(offset, spoilt.size());
            std::fill(spoilt.begin(), spoilt.begin() + static_cast<std::ptrdiff_t>(offset), 0x5A);
            reported = offset;
        });
        ASSERT_TRUE(got.decoded()) << got.reason;
        EXPECT_EQ(got.width, want.width);
        EXPECT_EQ(got.height, want.height);
        EXPECT_TRUE(got.pixels == want.pixels);
        EXPECT_GT(reported, 0u);
    }
}

} // namespace
