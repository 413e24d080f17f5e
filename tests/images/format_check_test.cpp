// The image check, format by format: declared sizes at and past the limits,
// and headers that would crash or hang SOIL, each with the reason the check
// gives. Where the check lets a file through, SOIL and the second decoder
// decode it under the same safety checks as the fuzzer's inputs. Run under
// ASan in the sanitizer build, and under valgrind (SOIL is not instrumented).

#include "tests/images/image_test_support.h"

#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace {

using namespace imagetest;

// Writes a width and height into a sample's header.
using SizeSetter = std::function<void(Bytes&, std::uint32_t, std::uint32_t)>;

// Ties a sample file to the function that knows where that format keeps its size. A setter changes
// the declared size and leaves the pixel data alone, which is how the cases get headers that
// promise more than the file holds.
struct SizedFormat {
    const char* sample;
    SizeSetter set;
};

// After the two marker bytes come a 2-byte segment length and a precision byte, so height is at 5
// and width at 7, height first. This finds baseline frame headers (FF C0); the progressive sample
// needs its own setter.
const SizedFormat kJpeg{"colour.jpg", [](Bytes& b, std::uint32_t w, std::uint32_t h) {
                            const std::size_t sof = find(b, "\xFF\xC0");
                            putBE(b, sof + 5, 2, h);
                            putBE(b, sof + 7, 2, w);
                        }};
// Width follows the 8-byte signature and the first chunk's length and type, at byte 16. The
// chunk's CRC is not recomputed, so this setter suits cases the check must refuse, not ones meant
// to decode.
const SizedFormat kPng{"rgb.png", [](Bytes& b, std::uint32_t w, std::uint32_t h) {
                           putBE(b, 16, 4, w);
                           putBE(b, 20, 4, h);
                       }};
// The 40-byte info header starts at byte 14 with its own length, which puts width at 18 and height
// at 22. Both are read as signed, so a caller passes a negative height as its two's complement.
const SizedFormat kBmp{"bmp3.bmp", [](Bytes& b, std::uint32_t w, std::uint32_t h) {
                           putLE(b, 18, 4, w);
                           putLE(b, 22, 4, h);
                       }};
// Same offsets as kBmp, in a sample with another header, so the size limits are tried on both.
const SizedFormat kBmp5{"variant-masks-alpha.bmp", [](Bytes& b, std::uint32_t w, std::uint32_t h) {
                            putLE(b, 18, 4, w);
                            putLE(b, 22, 4, h);
                        }};
// The fields are 16 bits wide, so 32768 still fits but 65536 would not.
const SizedFormat kTga{"truecolour.tga", [](Bytes& b, std::uint32_t w, std::uint32_t h) {
                           putLE(b, 12, 2, w);
                           putLE(b, 14, 2, h);
                       }};
// Big-endian, with the height stored before the width.
const SizedFormat kPsd{"raw.psd", [](Bytes& b, std::uint32_t w, std::uint32_t h) {
                           putBE(b, 14, 4, h);
                           putBE(b, 18, 4, w);
                       }};
// Height comes before width here too, but little-endian.
const SizedFormat kDds{"dxt1.dds", [](Bytes& b, std::uint32_t w, std::uint32_t h) {
                           putLE(b, 12, 4, h);
                           putLE(b, 16, 4, w);
                       }};
// Radiance keeps its size as text, so the line is replaced whole and the file may grow or shrink:
// the 12 bytes of "-Y 16 +X 24\n" become 18 for 32768 x 32768. The search is for the sample's own
// size, so the setter works once on a fresh copy.
const SizedFormat kHdr{
    "radiance.hdr", [](Bytes& b, std::uint32_t w, std::uint32_t h) {
        const std::size_t at = find(b, "-Y 16 +X 24\n");
        // The height is printed as signed so that a case can ask for "-Y -16"; the width is
        // printed unsigned.
        const std::string line = "-Y " + std::to_string(static_cast<std::int32_t>(h)) + " +X " +
                                 std::to_string(w) + "\n";
        b.erase(b.begin() + static_cast<std::ptrdiff_t>(at),
                b.begin() + static_cast<std::ptrdiff_t>(at + 12));
        b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), line.begin(), line.end());
    }};

// One verdict: the bytes `build` makes, and the reason both checks must give
// ("" to accept). With `decode`, SOIL and the second decoder then read what
// the check accepts; without, the sizes are only declared and the data does
// not match them.
struct CheckCase {
    std::string name;
    // Called when the case is run, not when the table is built, so a table of large files holds
    // one of them in memory at a time.
    std::function<Bytes()> build;
    // Not owned: text made at run time must outlive the call to expectVerdicts.
    const char* reason;
    bool decode = true;
};

// Twice the limit on either side, and 2^30 pixels against a limit of 2^26.
const char* const kHuge = "image too large: 32768 x 32768";

// A sample with its declared size rewritten.
CheckCase sized(const SizedFormat& format, std::uint32_t width, std::uint32_t height,
                const char* reason) {
    // The format is captured by reference and the size by value, so pass a SizedFormat that
    // outlives the case, as the file-scope constants do. The false at the end keeps the decoders
    // off data that does not match its header.
    return {std::string(format.sample) + " " + std::to_string(width) + " x " +
                std::to_string(height),
            [&format, width, height] {
                Bytes bytes = sample(format.sample);
                format.set(bytes, width, height);
                return bytes;
            },
            reason, false};
}

// Runs each case through the in-memory and the on-disk check, which must give the same reason.
// Every case overwrites one file named without an extension, so the name offers no hint of the
// format.
void expectVerdicts(std::span<const CheckCase> cases) {
    TempDir dir;
    for (const CheckCase& c : cases) {
        const Bytes bytes = c.build();
        const fs::path file = dir.path / "image";
        writeFile(file, bytes);
        if (c.decode) {
            EXPECT_EQ(expectSafe(bytes, file, c.name), c.reason) << c.name;
        } else {
            EXPECT_EQ(imageDataRejection(bytes.data(), bytes.size()), c.reason) << c.name;
            EXPECT_EQ(imageFileRejection(file.string()), c.reason) << c.name;
        }
    }
}

// Lays out a chunk as length, type, data and CRC, 12 bytes more than its data: the 13 bytes of an
// IHDR make a chunk of 25. The CRC is a true one, so a refusal comes from what a case put in the
// data and not from a damaged checksum.
Bytes pngChunk(const std::string& type, const Bytes& data) {
    // Reserved up front: growing a 4-byte vector here trips GCC 12's
    // -Warray-bounds on the inlined copy, a false alarm.
    Bytes chunk;
    chunk.reserve(4 + type.size() + data.size() + 4);
    chunk.resize(4);
    // The length counts the data alone, not the type or the CRC.
    putBE(chunk, 0, 4, static_cast<std::uint32_t>(data.size()));
    append(chunk, type);
    chunk.insert(chunk.end(), data.begin(), data.end());
    // The CRC covers type and data but not the length, hence the 4 bytes skipped at the front. It
    // is taken before the chunk grows to make room for it.
    std::uint32_t crc =
        static_cast<std::uint32_t>(crc32(0, chunk.data() + 4, static_cast<uInt>(chunk.size() - 4)));
    chunk.resize(chunk.size() + 4);
    putBE(chunk, chunk.size() - 4, 4, crc);
    return chunk;
}

// An 8-bit greyscale PNG whose one IDAT holds `idat`.
Bytes pngWithData(std::uint32_t width, std::uint32_t height, const Bytes& idat) {
    // The bytes left at zero mean greyscale, the standard compression and filter methods, and no
    // interlacing.
    Bytes ihdr(13, 0);
    putBE(ihdr, 0, 4, width);
    putBE(ihdr, 4, 4, height);
    ihdr[8] = 8;
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Signature and chunks come to 57 bytes around the image data: 8, then 25 for IHDR, 12 for the
    // empty IEND and 12 of framing for IDAT. The byte counts in the expected reasons follow from
    // this.
    for (const Bytes& chunk :
         {pngChunk("IHDR", ihdr), pngChunk("IDAT", idat), pngChunk("IEND", {})}) {
        png.insert(png.end(), chunk.begin(), chunk.end());
    }
    return png;
}

// Compresses a run of zero bytes into a complete zlib stream. For an 8-bit greyscale PNG these are
// black rows with filter type 0, so deflate(17 * 16) is a whole 16 x 16 image: 16 rows of one
// filter byte and 16 pixels.
Bytes deflate(std::size_t zeros) {
    const Bytes raw(zeros, 0);
    // Passed to compress as the room available and set by it to the length written, so the buffer
    // is trimmed afterwards.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    Bytes out(size);
    compress(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
    out.resize(size);
    return out;
}

// An RGB PSD, raw (compression 0) or run-length coded (1), with `data` as
// the pixel data; run-length data starts with 2 bytes per row per channel.
Bytes psdWith(std::uint32_t width, std::uint32_t height, std::uint32_t compression,
              const Bytes& data) {
    Bytes psd;
    append(psd, "8BPS");
    // A 26-byte header, three section lengths of 4 bytes left at zero (all sections empty), and
    // the 2-byte compression code at 38. Pixel data therefore starts at byte 40.
    psd.resize(26 + 12 + 2, 0);
    putBE(psd, 4, 2, 1);  // version
    putBE(psd, 12, 2, 3); // channels
    putBE(psd, 14, 4, height);
    putBE(psd, 18, 4, width);
    putBE(psd, 22, 2, 8); // depth
    putBE(psd, 24, 2, 3); // RGB
    putBE(psd, 38, 2, compression);
    psd.insert(psd.end(), data.begin(), data.end());
    return psd;
}

// A 2 x 2 RGB PSD, run-length coded, with `runs` as the pixel data.
Bytes psdWithRuns(const Bytes& runs) {
    // Each channel holds 4 pixels. The data must open with 12 bytes of row counts, 2 for each of 2
    // rows in 3 channels, before the first run.
    return psdWith(2, 2, 1, runs);
}

// A Radiance file 8 pixels wide by default (the narrowest SOIL run-length codes).
Bytes hdrWithScanlines(std::uint32_t height, const Bytes& data, std::uint32_t width = 8) {
    Bytes hdr;
    // The header is 35 bytes plus the size line, so 45 bytes for 8 x 2. The byte counts in the HDR
    // reasons are this plus the data.
    append(hdr, "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y " + std::to_string(height) + " +X " +
                    std::to_string(width) + "\n");
    hdr.insert(hdr.end(), data.begin(), data.end());
    return hdr;
}

// One scanline of 8 pixels: each component a single run of 8.
Bytes hdrRunScanline() {
    // The first four bytes mark a run-length scanline and give its width, 8, high byte first. A
    // count above 128 is a run of count minus 128, so 136 repeats the next byte 8 times. Twelve
    // bytes are the least that can code 8 pixels this way.
    return {2, 2, 0, 8, 128 + 8, 1, 128 + 8, 2, 128 + 8, 3, 128 + 8, 128};
}

// JPEG with comment segments long enough to carry the frame header past the
// first window of a file read.
Bytes jpegWithLongComments(std::uint32_t width, std::uint32_t height) {
    Bytes jpeg = sample("colour.jpg");
    kJpeg.set(jpeg, width, height);
    Bytes comment = {0xFF, 0xFE, 0, 0};
    // The length includes its own two bytes but not the marker, so each segment takes 30002 bytes
    // and the two together push the frame header 60004 bytes further on.
    constexpr std::uint32_t kCommentLength = 30000;
    putBE(comment, 2, 2, kCommentLength);
    comment.resize(2 + kCommentLength, 'c');
    for (int i = 0; i < 2; ++i) {
        // Inserted after the two-byte start marker, which has to stay first for the file to be
        // taken as a JPEG.
        jpeg.insert(jpeg.begin() + 2, comment.begin(), comment.end());
    }
    return jpeg;
}

TEST(JpegCheck, DeclaredSizesAndHostileHeaders) {
    const CheckCase cases[] = {
        sized(kJpeg, 32768, 32768, kHuge),
        sized(kJpeg, 24, 0, "bad image size: 24 x 0"),
        {"JPEG segment of length 0 (SOIL loops)",
         [] {
             // An APP0 segment of length 0, less than the 2 bytes the length field itself takes
             // up. A reader that steps by the length would not move forward properly. The rest of
             // the sample follows, so nothing but the length is wrong.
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
             // Byte 4 of the segment holds the table class and slot, and the 16 counts of codes by
             // length start at byte 5. Sixteen counts of 255 make 4080 codes, where a table has
             // room for 256.
             b.at(dht + 4) = 0x13; // AC table 3, the last in SOIL's decoder
             std::fill_n(b.begin() + static_cast<std::ptrdiff_t>(dht + 5), 16, 255);
             return b;
         },
         "corrupt JPEG Huffman table"},
        {"JPEG DC Huffman symbol of 16 bits (SOIL reads past its table of masks)",
         [] {
             Bytes b = sample("colour.jpg");
             const std::size_t dht = find(b, "\xFF\xC4");
             // The case depends on this. A DC symbol is a number of bits, so 16 is out of range;
             // in an AC table the same byte would mean something else.
             EXPECT_EQ(b.at(dht + 4), 0x00) << "the first table is DC table 0";
             // The symbols follow the 16 counts.
             b.at(dht + 5 + 16) = 16; // its first symbol
             return b;
         },
         "corrupt JPEG Huffman table"},
        {"JPEG scan using a Huffman table never defined (SOIL decodes stack garbage)",
         [] {
             Bytes b = sample("colour.jpg");
             const std::size_t sos = find(b, "\xFF\xDA");
             // After the marker and length come the component count at 4, the first component's id
             // at 5 and its tables at 6, DC slot in the high half and AC slot in the low.
             b.at(sos + 6) = 0x33; // first component: DC and AC slot 3
             return b;
         },
         "JPEG scan uses an undefined table"},
        {"JPEG without quantisation tables",
         [] {
             Bytes b = sample("colour.jpg");
             // Erasing a segment moves the next one to the same offset, so the offset stays put
             // and the loop ends at the first segment of another kind. Tables that do not directly
             // follow the first one would survive.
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
             // The spectral start is at byte 7 only when the scan has one component, so the count
             // is tested first. The search resumes just past the current marker, or it would find
             // the same scan again.
             while (b.at(sos + 4) != 1 || b.at(sos + 7) == 0) {
                 sos = sos + 2 +
                       find(Bytes(b.begin() + static_cast<std::ptrdiff_t>(sos + 2), b.end()),
                            "\xFF\xDA");
             }
             // The DC half stays 0, so the verdict rests on the AC slot.
             b.at(sos + 6) = 0x03; // AC slot 3
             return b;
         },
         "JPEG scan uses an undefined table"},
        {"Progressive JPEG, tables defined between scans",
         [] { return sample("variant-progressive.jpg"); }, ""},
        {"JPEG cut inside a segment length",
         [] {
             // Ends right after the APP0 marker, before either byte of its length.
             return Bytes{0xFF, 0xD8, 0xFF, 0xE0};
         },
         "truncated JPEG segment"},
        {"JPEG frame header beyond the first read window",
         [] { return jpegWithLongComments(32768, 32768); }, "image too large: 32768 x 32768"},
        {"JPEG frame header beyond the first read window, sane",
         [] { return jpegWithLongComments(24, 16); }, ""},
    };
    expectVerdicts(cases);
}

// 16384 x 4096 is exactly 2^26 pixels, so it passes the size limits and is refused for its missing
// data instead. One more row, or one more pixel of width, gives the size reason, which shows that
// both limits are inclusive.
TEST(PngCheck, DeclaredSizesAndHostileHeaders) {
    const CheckCase cases[] = {
        sized(kPng, 32768, 32768, kHuge),
        // Limits: 16384 a side, 2^26 pixels.
        sized(kPng, 16384, 4096, "truncated PNG data: 92 bytes for 16384 x 4096"),
        sized(kPng, 16385, 1, "image too large: 16385 x 1"),
        sized(kPng, 16384, 4097, "image too large: 16384 x 4097"),
        sized(kPng, 0, 16, "bad image size: 0 x 16"),
        {"PNG chunk longer than the file",
         [] {
             Bytes b = sample("rgb.png");
             // The length sits in the 4 bytes before the type. This value is so close to 2^32 that
             // adding the chunk's offset in 32 bits would wrap to a small number and appear to
             // fit.
             putBE(b, find(b, "IDAT") - 4, 4, 0xFFFFFFF0u);
             return b;
         },
         "truncated PNG chunk"},
        {"PNG image data stopping mid-stream",
         [] {
             Bytes data = deflate(17 * 16);
             // Half the stream leaves 6 bytes, and 57 + 6 gives the 63 in the reason.
             data.resize(data.size() / 2);
             return pngWithData(16, 16, data);
         },
         "truncated PNG data: 63 bytes for 16 x 16"},
        {"PNG 16 x 16 inflating to 1 MiB", [] { return pngWithData(16, 16, deflate(1 << 20)); },
         "corrupt PNG image data"},
        {"PNG image data that is not deflate", [] { return pngWithData(16, 16, Bytes(40, 0xAB)); },
         "corrupt PNG image data"},
        {"PNG 16 x 16 of valid data", [] { return pngWithData(16, 16, deflate(17 * 16)); }, ""},
    };
    expectVerdicts(cases);
}

// Width and height are treated differently: a negative height is accepted by its magnitude, while
// 0xFFFFFFE8, which is -24, is refused as a width. 0x80000000 is the lowest 32-bit integer, and
// its magnitude of 2147483648 does not fit in a signed one.
TEST(BmpCheck, DeclaredSizesAndHostileHeaders) {
    const CheckCase cases[] = {
        sized(kBmp, 32768, 32768, kHuge),
        sized(kBmp5, 32768, 32768, kHuge),
        // A negative height only flips the rows; its magnitude counts.
        sized(kBmp, 24, static_cast<std::uint32_t>(-16), ""),
        sized(kBmp, 24, 0x80000000u, "image too large: 24 x 2147483648"),
        sized(kBmp, 0xFFFFFFE8u, 16, "bad image size: -24 x 16"),
    };
    expectVerdicts(cases);
}

TEST(PsdCheck, DeclaredSizesAndHostileHeaders) {
    const CheckCase cases[] = {
        sized(kPsd, 32768, 32768, kHuge),
        sized(kPsd, 24, 0, "bad image size: 24 x 0"),
        {"PSD run writing past the channel (SOIL overflows)",
         [] {
             // Six row counts of 2, then a literal count. A count n up to 127 copies n + 1 bytes,
             // so 127 claims 128 bytes for a channel of 4 pixels.
             return psdWithRuns(Bytes{0, 2, 0, 2, 0, 2, 0, 2, 0, 2, 0, 2, 127, 1} + Bytes(4, 0));
         },
         "corrupt PSD run-length data"},
        {"PSD repeat run writing past the channel",
         [] {
             // A count n above 128 repeats the next byte 257 - n times, so 0x81 writes 128 copies.
             return psdWithRuns(Bytes(12, 0) + Bytes{0x81, 7} + Bytes(4, 0));
         },
         "corrupt PSD run-length data"},
        {"PSD exact runs",
         [] {
             // 0xFD repeats 4 times, exactly one channel, once for each of the three. The row
             // counts are all zero and the file is still accepted, so the verdict comes from the
             // runs themselves.
             return psdWithRuns(Bytes(12, 0) + Bytes{0xFD, 1, 0xFD, 2, 0xFD, 3});
         },
         ""},
        {"PSD without channels (SOIL reports 0 channels)",
         [] {
             Bytes b = sample("raw.psd");
             // Byte 12 is the channel count, the field psdWith sets to 3.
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
             // The first section length, straight after the 26-byte header. Added to an offset in
             // 32 bits it would wrap back into the file.
             putBE(b, 26, 4, 0xFFFFFFF0u);
             return b;
         },
         "truncated PSD"},
    };
    expectVerdicts(cases);
}

// For 16384 x 16384 each side is within its limit and the 2^28 pixels are not, so that case is
// refused by the area limit alone.
TEST(DdsCheck, DeclaredSizesAndHostileHeaders) {
    const CheckCase cases[] = {
        sized(kDds, 32768, 32768, kHuge),
        sized(kDds, 16384, 16384, "image too large: 16384 x 16384"),
        {"DDS header cut short (SOIL copies 128 bytes)",
         [] {
             Bytes b = sample("dxt1.dds");
             // Seven bytes short of the 128-byte header.
             b.resize(121);
             return b;
         },
         "truncated DDS header"},
        {"DDS blocks cut short",
         [] {
             Bytes b = sample("dxt1.dds");
             // The sample is 8 x 4, two DXT1 blocks of 8 bytes after the header, 144 bytes in all.
             // One byte less must be noticed.
             b.pop_back();
             return b;
         },
         "truncated DDS data: 143 bytes for 8 x 4"},
        {"DDS mipmap count of 2^32 - 1 (SOIL skips each)",
         [] {
             Bytes b = sample("dxt1.dds");
             // The count is at 28. The capability bits at 108 are set as well, to the value a file
             // with a mipmap chain carries, so that the count applies.
             putLE(b, 28, 4, 0xFFFFFFFFu);
             putLE(b, 108, 4, 0x401008u);
             return b;
         },
         "bad DDS mipmap count: 4294967295"},
        {"DDS cube map faces missing",
         [] {
             Bytes b = sample("dxt1.dds");
             // Makes each face 8 x 8. Six faces are reported as one image of 8 x 48 and need 192
             // bytes of blocks, but the file has 16.
             putLE(b, 12, 4, 8);
             putLE(b, 112, 4, 0x200);
             return b;
         },
         "truncated DDS data: 144 bytes for 8 x 48"},
    };
    expectVerdicts(cases);
}

// 33 KB whose DDS header claims 32768 x 32768 DXT1 pixels: SOIL's buffer size
// wraps to zero in 32 bits and it writes the blocks anyway. The name ends in
// .jpg, which SOIL ignores as the check does.
TEST(DdsCheck, BombIsRefusedWhateverItsName) {
    Bytes bomb = sample("dxt1.dds");
    kDds.set(bomb, 32768, 32768);
    // Longer than the sample, so this pads with zeros and the header is complete. The blocks for
    // the declared size would take 2^29 bytes, yet the size reason is expected, so the limits are
    // tested before the length.
    bomb.resize(33 * 1024, 0);
    TempDir dir;
    writeFile(dir.path / "carpet.jpg", bomb);
    EXPECT_EQ(imageFileRejection((dir.path / "carpet.jpg").string()),
              "image too large: 32768 x 32768");
    EXPECT_EQ(imageDataRejection(bomb.data(), bomb.size()), "image too large: 32768 x 32768");
}

TEST(HdrCheck, DeclaredSizesAndHostileHeaders) {
    // One scanline of 12 bytes, captured by copy in the cases that repeat it or follow it with
    // flat pixels.
    const Bytes rle = hdrRunScanline();
    const CheckCase cases[] = {
        sized(kHdr, 32768, 32768, kHuge),
        sized(kHdr, 24, static_cast<std::uint32_t>(-16), "bad image size: 24 x -16"),
        {"Radiance file without its FORMAT line (SOIL converts a null image)",
         [] {
             Bytes b = sample("radiance.hdr");
             const std::size_t at = find(b, "FORMAT=");
             // The 23 bytes are the whole line "FORMAT=32-bit_rle_rgbe" with its newline, so the
             // header around it stays well formed.
             b.erase(b.begin() + static_cast<std::ptrdiff_t>(at),
                     b.begin() + static_cast<std::ptrdiff_t>(at + 23));
             return b;
         },
         "unsupported HDR header"},
        {"Radiance run count of 0 (SOIL loops)",
         [] {
             // Padded to 12 bytes, the least a scanline of 8 pixels needs, so the file is not
             // refused for its length first. A run count of 0 would never advance through the
             // scanline. The next two cases are padded to 12 for the same reason.
             return hdrWithScanlines(1, Bytes{2, 2, 0, 8, 0} + Bytes(7, 1));
         },
         "corrupt HDR run-length data"},
        {"Radiance run past the scanline (SOIL overflows)",
         [] {
             // A run of 9 in a scanline of 8.
             return hdrWithScanlines(1, Bytes{2, 2, 0, 8, 128 + 9, 1} + Bytes(6, 1));
         },
         "corrupt HDR run-length data"},
        {"Radiance scanline of the wrong width",
         [] {
             // The scanline says 9 pixels where the header says 8.
             return hdrWithScanlines(1, Bytes{2, 2, 0, 9} + Bytes(8, 1));
         },
         "corrupt HDR scanline length"},
        {"Radiance data cut short", [rle] { return hdrWithScanlines(2, rle); },
         "truncated HDR data: 57 bytes for 8 x 2"},
        {"Radiance data of literals, ending before its last scanline",
         [] {
             Bytes literals = {2, 2, 0, 8};
             for (int component = 0; component < 4; ++component) {
                 // A count of 8 followed by 8 plain bytes. One scanline then takes 4 + 4 * 9 = 40
                 // bytes, more than the 24 that two scanlines of runs would need, so a minimum
                 // taken from the size alone would accept this file. The missing second scanline
                 // shows only when the data is walked.
                 literals = literals + Bytes{8} + Bytes(8, 1);
             }
             return hdrWithScanlines(2, literals);
         },
         "truncated HDR data: 85 bytes for 8 x 2"},
        {"Radiance flat pixels cut short", [] { return hdrWithScanlines(1, Bytes(31, 0x80)); },
         "truncated HDR data: 76 bytes for 8 x 1"},
        {"Radiance flat pixels", [] { return hdrWithScanlines(1, Bytes(32, 0x80)); }, ""},
        // SOIL reads a whole image of flat pixels from the first scanline
        // that does not start like a run-length one.
        {"Radiance run-length scanline, then one row of flat pixels",
         [rle] { return hdrWithScanlines(2, rle + Bytes(32, 0x80)); },
         "truncated HDR data: 89 bytes for 8 x 2"},
        {"Radiance run-length scanline, then a whole image of flat pixels",
         [rle] { return hdrWithScanlines(2, rle + Bytes(64, 0x80)); }, ""},
        {"Radiance run-length scanlines", [rle] { return hdrWithScanlines(2, rle + rle); }, ""},
    };
    expectVerdicts(cases);
}

// Apart from the size case, these patch the palette description in the header: byte 1 says whether
// there is a colour map, bytes 5 and 6 count its entries, and byte 7 is the bits in an entry.
TEST(TgaCheck, DeclaredSizesAndHostileHeaders) {
    const CheckCase cases[] = {
        sized(kTga, 32768, 32768, kHuge),
        {"TGA palette of 255-bit entries (SOIL overflows its stack)",
         [] {
             Bytes b = sample("palette.tga");
             b.at(7) = 255;
             return b;
         },
         "unsupported TGA palette"},
        {"TGA palette of 15-bit entries (SOIL reads 2 bytes an entry past its 15-bit copy)",
         [] {
             Bytes b = sample("palette.tga");
             b.at(7) = 15;
             return b;
         },
         "unsupported TGA palette"},
        {"TGA indexed without palette entries",
         [] {
             Bytes b = sample("palette.tga");
             // The image type still calls for a palette, so every pixel would index into nothing.
             putLE(b, 5, 2, 0);
             return b;
         },
         "unsupported TGA palette"},
        {"TGA true colour with a colour map of 0-bit entries (SOIL reports 0 channels)",
         [] {
             Bytes b = sample("rle.tga");
             // Announces a colour map in a true-colour file while its entry size stays 0.
             b.at(1) = 1;
             return b;
         },
         "unsupported TGA palette"},
        {"TGA palette cut short",
         [] {
             Bytes b = sample("palette.tga");
             // Leaves 12 bytes after the 18-byte header, fewer than the palette needs.
             b.resize(30);
             return b;
         },
         "truncated TGA palette"},
    };
    expectVerdicts(cases);
}

// A TGA of `type` (2: true colour, 10: run-length true colour), 24 bits a
// pixel, with `data` after its 18-byte header.
Bytes tgaWith(std::uint32_t type, std::uint32_t width, std::uint32_t height, const Bytes& data) {
    // The zeros mean no image id and no colour map, so the pixel data starts right at byte 18.
    Bytes tga(18, 0);
    tga[2] = static_cast<unsigned char>(type);
    putLE(tga, 12, 2, width);
    putLE(tga, 14, 2, height);
    tga[16] = 24;
    return tga + data;
}

// A sample with its declared size rewritten and its data after `keep` bytes
// replaced by `tail`.
Bytes resizedAndCut(const SizedFormat& format, std::uint32_t width, std::uint32_t height,
                    std::size_t keep, const Bytes& tail = {}) {
    Bytes b = sample(format.sample);
    // Set before the cut, because some setters search for a marker that the cut could remove.
    // Passing the sample's full length as `keep` cuts nothing and leaves real data behind a larger
    // declared size.
    format.set(b, width, height);
    b.resize(keep);
    return b + tail;
}

// Small files declaring an image at the limits (16384 x 4096, 2^26 pixels)
// whose pixel data is missing: each decoder would fill the whole image from
// nothing, for seconds. The check refuses each from its length alone, before
// any decoder runs; were one let through, SOIL or the second decoder would
// decode it here and run into the harness's time limit. Beside them, files
// holding exactly the least data their size needs still pass and decode.
TEST(ImageCheck, DataShorterThanItsDeclaredSizeIsRefused) {
    // These samples keep width and height where kBmp does, so its setter is reused.
    const SizedFormat kRle8{"variant-rle8.bmp", kBmp.set};
    const SizedFormat k1Bit{"variant-1bit.bmp", kBmp.set};
    const SizedFormat k565{"variant-565.bmp", kBmp.set};
    const SizedFormat kProgressive{"variant-progressive.jpg",
                                   [](Bytes& b, std::uint32_t w, std::uint32_t h) {
                                       // Progressive files mark their frame header FF C2, which
                                       // the setter of kJpeg would not find.
                                       const std::size_t sof = find(b, "\xFF\xC2");
                                       putBE(b, sof + 5, 2, h);
                                       putBE(b, sof + 7, 2, w);
                                   }};
    // Builds the expected reason for the 16384 x 4096 cases from the length of the file.
    const auto limit = [](const char* format, std::size_t bytes) {
        return "truncated " + std::string(format) + " data: " + std::to_string(bytes) +
               " bytes for 16384 x 4096";
    };
    // Named strings, because the table keeps their c_str() pointers until expectVerdicts returns;
    // temporaries would be gone by then. The numbers are file lengths, such as 1080 for 54 bytes
    // of BMP headers, 1024 of palette and a 2-byte end code, or 24616 for a PSD's 40 bytes and
    // 4096 * 3 * 2 of row counts.
    const std::string tga = limit("TGA", 18);
    const std::string psdRaw = limit("PSD", 40);
    const std::string bmp = limit("BMP", 54);
    const std::string rle8 = limit("BMP", 1080);
    const std::string bmp1 = limit("BMP", 62);
    const std::string bmp565 = limit("BMP", 66);
    const std::string bmpUnknownCoding = limit("BMP", 55);
    const std::string psdRle = limit("PSD", 24616);
    const std::string hdr = limit("HDR", 52);
    const std::string dds = limit("DDS", 128);
    const std::string jpeg = limit("JPEG", 338);
    const std::string progressive = limit("JPEG", 564);
    const std::string png = limit("PNG", 92);
    const std::string pngEmpty = limit("PNG", 45);
    // 256 pixels as two runs of 128, the fewest a TGA can code them in.
    const Bytes twoRuns = {0xFF, 1, 2, 3, 0xFF, 4, 5, 6};
    // One RLE8 row of 256 pixels: runs of 255 and 1, end of bitmap.
    const Bytes rle8Row = {255, 7, 1, 9, 0, 1};
    const CheckCase cases[] = {
        {"TGA true colour, header only", [] { return tgaWith(2, 16384, 4096, {}); }, tga.c_str()},
        {"TGA run-length, header only", [] { return tgaWith(10, 16384, 4096, {}); }, tga.c_str()},
        {"TGA run-length, the fewest packets", [twoRuns] { return tgaWith(10, 256, 1, twoRuns); },
         ""},
        {"TGA run-length, a byte short of the fewest",
         [twoRuns] { return tgaWith(10, 256, 1, Bytes(twoRuns.begin(), twoRuns.end() - 1)); },
         "truncated TGA data: 25 bytes for 256 x 1"},
        {"PSD raw, header only", [] { return psdWith(16384, 4096, 0, {}); }, psdRaw.c_str()},
        {"PSD run-length, row counts only",
         [] { return psdWith(16384, 4096, 1, Bytes(4096 * 3 * 2, 0)); }, psdRle.c_str()},
        {"BMP 24-bit, headers only", [] { return resizedAndCut(kBmp, 16384, 4096, 54); },
         bmp.c_str()},
        {"BMP RLE8 ending at once",
         [kRle8] {
             // 1078 bytes keep the headers and the 256-entry palette, and {0, 1} is the
             // end-of-bitmap code.
             return resizedAndCut(kRle8, 16384, 4096, 1078, {0, 1});
         },
         rle8.c_str()},
        {"BMP RLE8, the fewest runs",
         [kRle8, rle8Row] { return resizedAndCut(kRle8, 256, 1, 1078, rle8Row); }, ""},
        {"BMP RLE8, ending a row early",
         [kRle8] {
             // One run reaches 255 pixels at most, so the row of 256 is a pixel short when the
             // bitmap ends.
             return resizedAndCut(kRle8, 256, 1, 1078, {255, 7, 0, 1});
         },
         "truncated BMP data: 1082 bytes for 256 x 1"},
        {"BMP 1-bit, palette only", [k1Bit] { return resizedAndCut(k1Bit, 16384, 4096, 62); },
         bmp1.c_str()},
        {"BMP 5-6-5 with colour masks, masks only",
         [k565] { return resizedAndCut(k565, 16384, 4096, 66); }, bmp565.c_str()},
        {"BMP 24-bit of a coding no format defines (SOIL reads plain rows), a byte of pixels",
         [] {
             Bytes b = resizedAndCut(kBmp, 16384, 4096, 54, {0});
             // The coding is the 4-byte field at 30. The single byte of pixels makes the file 55
             // bytes long.
             putLE(b, 30, 4, 0x9d1e);
             return b;
         },
         bmpUnknownCoding.c_str()},
        {"BMP 24-bit saying JPEG inside (SOIL reads plain rows), a byte of pixels",
         [] {
             Bytes b = resizedAndCut(kBmp, 16384, 4096, 54, {0});
             putLE(b, 30, 4, 4);
             return b;
         },
         bmpUnknownCoding.c_str()},
        {"BMP of 65535 bits a pixel (SOIL reads 4 bytes a pixel from nothing)",
         [] {
             // 8192 x 8192 is also 2^26 pixels, within both limits, so the depth at byte 28 is
             // what gets reported.
             Bytes b = resizedAndCut(kBmp, 8192, 8192, 54);
             putLE(b, 28, 2, 65535);
             return b + Bytes{0};
         },
         "unsupported BMP depth: 65535 bits a pixel"},
        {"HDR run-length, header only", [] { return hdrWithScanlines(4096, {}, 16384); },
         hdr.c_str()},
        {"HDR flat (narrower than 8), header only", [] { return hdrWithScanlines(4096, {}, 7); },
         "truncated HDR data: 48 bytes for 7 x 4096"},
        {"DDS DXT1, header only", [] { return resizedAndCut(kDds, 16384, 4096, 128); },
         dds.c_str()},
        {"JPEG baseline, scan of a 24 x 16 image",
         [] { return resizedAndCut(kJpeg, 16384, 4096, sample(kJpeg.sample).size()); },
         jpeg.c_str()},
        {"JPEG without a scan",
         [] {
             Bytes b = sample(kJpeg.sample);
             // Cuts just before the scan and closes with an end marker, so the segments are in
             // order and only the scan is absent. The declared size is the sample's own 24 x 16,
             // which shows the refusal does not need a huge image.
             b.resize(find(b, "\xFF\xDA"));
             return b + Bytes{0xFF, 0xD9};
         },
         "truncated JPEG data: 278 bytes for 24 x 16"},
        {"JPEG progressive, scans of a 32 x 32 image",
         [kProgressive] {
             return resizedAndCut(kProgressive, 16384, 4096, sample(kProgressive.sample).size());
         },
         progressive.c_str()},
        {"PNG whose data inflates to a 24 x 16 image",
         [] { return resizedAndCut(kPng, 16384, 4096, sample(kPng.sample).size()); }, png.c_str()},
        {"PNG without image data",
         [] {
             Bytes b = pngWithData(16384, 4096, {});
             // Steps back over the length to the start of the chunk. With no data it is 12 bytes
             // long, and removing it turns the 57 bytes into 45.
             const auto idat = b.begin() + static_cast<std::ptrdiff_t>(find(b, "IDAT") - 4);
             b.erase(idat, idat + 12);
             return b;
         },
         pngEmpty.c_str()},
    };
    expectVerdicts(cases);
}

// Cases SOIL handles safely keep its own text; what could block is refused.
TEST(ImageCheck, PathsThatAreNotImagesKeepSoilsTextOrAreRefused) {
    TempDir dir;
    writeFile(dir.path / "empty.png", {});
    Bytes text;
    append(text, "just some words\nand a second line\n");
    writeFile(dir.path / "notes.jpg", text);
    fs::create_directory(dir.path / "folder.png");
    // A pipe with no writer blocks whoever opens it for reading, so it has to be refused by its
    // file type before anything opens it.
    ASSERT_EQ(mkfifo((dir.path / "pipe.png").c_str(), 0600), 0);
    struct Case {
        const char* name;
        const char* reason;
        const char* soilText; // nullptr: SOIL must not be called
    };
    // An empty reason means the check steps aside and the user sees the text SOIL gives for that
    // path.
    const Case cases[] = {
        {"missing.png", "", "Unable to open file"},  {"empty.png", "", kUnknownType.c_str()},
        {"notes.jpg", "", kUnknownType.c_str()},     {"folder.png", "", kUnknownType.c_str()},
        {"pipe.png", "not a regular file", nullptr},
    };
    for (const Case& c : cases) {
        const fs::path path = dir.path / c.name;
        EXPECT_EQ(imageFileRejection(path.string()), c.reason) << c.name;
        // Skipped for the pipe, where a call to SOIL would hang the test.
        if (c.soilText != nullptr) {
            const Decoded d = decodeFile(path);
            EXPECT_FALSE(d.loaded) << c.name;
            EXPECT_EQ(d.text, c.soilText) << c.name;
        }
    }
    // Length 0 with a valid pointer: no data gets no reason, like the empty file above.
    EXPECT_EQ(imageDataRejection(text.data(), 0), "");
    EXPECT_EQ(imageDataRejection(text.data(), text.size()), "");
}

} // namespace
