// Writes one image file of every variant "Load Texture" reads, at a given
// size (by default 16384 x 4096, the largest the image check takes), for
// veldrune-load-peak: the formats SOIL reads (baseline JPEG; 8-bit PNG;
// BMP of 1 to 32 bits; TGA raw, run-length and colour-mapped; PSD raw and
// run-length; DDS compressed and not), those only the second decoder reads
// (progressive JPEG, 16-bit, 4-bit and interlaced PNG, run-length and
// version 5 BMP) and Radiance (flat and run-length), which is ours.
//   veldrune-load-peak-images FOLDER [WIDTH HEIGHT]
// Every file holds the same picture: flat 8 x 8 blocks (runs for the
// run-length codings) between noisy ramps (literals), with alpha from 0 to
// 255. Same arguments, same bytes.

#include <cstddef>
#include <cstdio>

// libjpeg's header needs size_t and FILE declared before it.
#include <jpeglib.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "render/dxt_blocks.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Integer hash of a texel's place: the picture's noise.
std::uint32_t hash(std::uint32_t x, std::uint32_t y) {
    // Unsigned products wrap modulo 2 to the 32nd, so the result is the same on each run. The odd
    // offset on y keeps (0, 0) from starting at zero.
    std::uint32_t h = x * 0x9E3779B1u ^ (y + 0x7F4A7C15u) * 0x85EBCA77u;
    // A product carries only upwards, so its low bits depend on low bits of x and y alone. These
    // shifts fold high bits back down, which matters because callers keep only the lowest few
    // bits.
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}

// Nothing is stored but the size: each texel is worked out from its place, so writers may visit
// rows, planes or interlace passes in any order and still describe one picture. That is also why
// they need to hold no more than a few rows at a time. Both sides must be at least 1; main checks
// this.
struct Picture {
    int width;
    int height;

    // Flat blocks lie on diagonals, one block in three. In rows 0 to 7 they cover x 0 to 7, 24 to
    // 31 and so on; in rows 8 to 15 the first starts at x 16.
    bool flat(int x, int y) const { return (x / 8 + y / 8) % 3 == 0; }

    // Red, green, blue, alpha of the texel at (x, y), row 0 at the top.
    std::array<unsigned char, 4> rgba(int x, int y) const {
        // One hash serves all three colours: bits 0 to 4 go to red, 5 to 9 to green and 10 to 14
        // to blue.
        const std::uint32_t noise =
            hash(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
        // Ramps run from 0 to 191 and the noise adds at most 31, so a colour peaks at 222 and
        // cannot wrap in its byte. The lower bound of 1 avoids dividing by zero when a side is one
        // texel long.
        const int rampX = x * 191 / std::max(1, width - 1);
        const int rampY = y * 191 / std::max(1, height - 1);
        std::array<unsigned char, 4> texel{};
        if (flat(x, y)) {
            // The colour depends on the block alone, so its 8 x 8 texels are equal. At (24, 0) the
            // block is 21, and the products 777, 231 and 105 are cut to the bytes 9, 231 and 105.
            const int block = (x / 8) * 7 + (y / 8) * 13;
            texel = {static_cast<unsigned char>(block * 37), static_cast<unsigned char>(block * 11),
                     static_cast<unsigned char>(block * 5), 255};
        } else {
            // Shifts bind tighter than the mask here, so each term takes five bits of noise. The
            // alpha given in either branch is only a placeholder, replaced below.
            texel = {static_cast<unsigned char>(rampX + (noise & 31)),
                     static_cast<unsigned char>(rampY + (noise >> 5 & 31)),
                     static_cast<unsigned char>((rampX + rampY) / 2 + (noise >> 10 & 31)), 0};
        }
        // Alpha rises along each row; every fifth band of blocks is clear or opaque.
        const int band = y / 8 % 5;
        // Rows 0 to 7 are fully clear, rows 8 to 15 fully opaque and rows 16 to 39 hold the ramp,
        // then the pattern repeats. Flat blocks in the ramp rows therefore have equal colours but
        // changing alpha, which breaks up runs of whole four-byte pixels.
        texel[3] = static_cast<unsigned char>(band == 0   ? 0
                                              : band == 1 ? 255
                                                          : x * 255 / std::max(1, width - 1));
        return texel;
    }

    // The weights add up to 8, so the result stays within a byte. The flat texel (9, 231, 105)
    // gives 1278 / 8 = 159.
    unsigned char grey(int x, int y) const {
        const auto t = rgba(x, y);
        return static_cast<unsigned char>((2 * t[0] + 5 * t[1] + t[2]) / 8);
    }

    // A palette index of `bits` bits: 256, 16 or 2 colours.
    unsigned char index(int x, int y, int bits) const {
        // Indices are cut to their low bits, so they wrap round the palette and never point past
        // its end: with 4 bits the mask is 15.
        const int mask = (1 << bits) - 1;
        if (flat(x, y)) {
            // One index for the whole block gives the run-length coders a run of at least 8,
            // unless the picture's edge cuts it. Block value 21 becomes index 5 with 4 bits.
            return static_cast<unsigned char>(((x / 8) * 7 + (y / 8) * 13) & mask);
        }
        // A slow gradient plus noise of 0 to 3. At 16384 x 4096, the texel (1024, 100) gives 4 + 4
        // + noise, an index from 8 to 11. The divisor falls back to 1 for pictures under 64 rows.
        return static_cast<unsigned char>(
            (x * 64 / std::max(1, width) + y * 3 / std::max(1, height / 64) +
             static_cast<int>(hash(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)) &
                              3)) &
            mask);
    }
};

// Writers must use the same bit count here as for Picture::index. The scale divides 255 exactly
// for 1, 4 and 8 bits (255, 17 and 1), so the last entry reaches 255. Entry 5 of 16 has v = 85 and
// the colour (85, 170, 255).
std::array<unsigned char, 3> paletteColour(int i, int bits) {
    const int scale = 255 / ((1 << bits) - 1);
    const int v = i * scale;
    return {static_cast<unsigned char>(v), static_cast<unsigned char>(255 - v),
            static_cast<unsigned char>((v * 3) & 255)};
}

// A stream that fails once stays failed, so writers need not check each put: the destructor looks
// at the state once, after closing. Either kind of failure ends the whole program with status 1,
// so no later variant is written.
class Output {
  public:
    explicit Output(const std::string& path) : file_(path, std::ios::binary), path_(path) {
        if (!file_) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            std::exit(1);
        }
    }
    void put(const void* data, std::size_t size) {
        file_.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    void put(const Bytes& bytes) { put(bytes.data(), bytes.size()); }
    // Lowest byte first, whatever the machine's own byte order: 2835 in four bytes comes out as 13
    // 0B 00 00 in hexadecimal.
    void le(std::uint32_t value, int count) {
        for (int i = 0; i < count; ++i) {
            const auto b = static_cast<unsigned char>(value >> (8 * i));
            put(&b, 1);
        }
    }
    // Highest byte first, as PNG and PSD store numbers: 4096 in four bytes comes out as 00 00 10
    // 00 in hexadecimal.
    void be(std::uint32_t value, int count) {
        for (int i = count - 1; i >= 0; --i) {
            const auto b = static_cast<unsigned char>(value >> (8 * i));
            put(&b, 1);
        }
    }
    // Moves to an absolute place in the file. What is put next overwrites the bytes there, which
    // is how sizes known only at the end get filled in.
    void seek(std::uint64_t at) { file_.seekp(static_cast<std::streamoff>(at)); }
    std::uint64_t tell() { return static_cast<std::uint64_t>(file_.tellp()); }
    // Closing flushes the stream's buffer, so a disk that fills up at the last moment is noticed
    // too; testing before the close would miss it.
    ~Output() {
        file_.close();
        if (!file_) {
            std::fprintf(stderr, "failed writing %s\n", path_.c_str());
            std::exit(1);
        }
    }

  private:
    std::ofstream file_;
    std::string path_;
};

// ---- PNG ----

void pngChunk(Output& out, const char* type, const unsigned char* data, std::size_t size) {
    // The length counts the data alone, without the type or the CRC.
    out.be(static_cast<std::uint32_t>(size), 4);
    out.put(type, 4);
    // The CRC covers the type and the data but not the length, so it starts here and continues
    // over the data below.
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
    // IEND passes a null pointer. crc32 answers a null buffer with its start value, so calling it
    // there would throw away the CRC of the type.
    if (size > 0) {
        out.put(data, size);
        crc = crc32(crc, data, static_cast<uInt>(size));
    }
    out.be(static_cast<std::uint32_t>(crc), 4);
}

// Rows of one pass in, IDAT chunks out.
class PngData {
  public:
    // Zeroed allocator fields make zlib use its own allocation functions, and the null next_out
    // marks a stream that has no output buffer yet, which run relies on.
    explicit PngData(Output& out) : out_(out) {
        std::memset(&stream_, 0, sizeof stream_);
        deflateInit(&stream_, Z_DEFAULT_COMPRESSION);
        buffer_.resize(kChunk);
    }
    // Takes a filter byte and the row after it. zlib may hold the input back, so a call often
    // writes nothing to the file.
    void row(const Bytes& filtered) { run(filtered.data(), filtered.size(), Z_NO_FLUSH); }
    // To be called once, after the last row: it drains zlib, writes the last chunk and frees the
    // stream's memory. No row may follow, and the destructor does not do this work.
    void finish() {
        run(nullptr, 0, Z_FINISH);
        deflateEnd(&stream_);
    }

  private:
    // Size of the output buffer, and of each IDAT chunk but the last. Chunk borders fall anywhere
    // in the compressed stream, independent of rows and passes.
    static constexpr std::size_t kChunk = 1 << 20;
    void run(const unsigned char* data, std::size_t size, int flush) {
        // The cast is needed where zlib declares its input pointer without const; deflate only
        // reads through it.
        stream_.next_in = const_cast<Bytef*>(data);
        stream_.avail_in = static_cast<uInt>(size);
        int status = Z_OK;
        // A full output buffer may mean that zlib has more to give, so the loop goes round again
        // even with no input left. When finishing, it also goes on until the stream's end is
        // reported; stopping earlier would cut the image data short.
        do {
            const std::size_t used = kChunk - stream_.avail_out;
            // Replaces the buffer only once it is full, so output of several rows gathers in one
            // chunk. On the first call avail_out is 0 as well, and the null test keeps the still
            // unfilled buffer from being written.
            if (stream_.avail_out == 0 || stream_.next_out == nullptr) {
                if (stream_.next_out != nullptr && used > 0) {
                    pngChunk(out_, "IDAT", buffer_.data(), used);
                }
                stream_.next_out = buffer_.data();
                stream_.avail_out = static_cast<uInt>(kChunk);
            }
            status = deflate(&stream_, flush);
        } while (stream_.avail_in > 0 || stream_.avail_out == 0 ||
                 (flush == Z_FINISH && status != Z_STREAM_END));
        // The loop leaves a partly filled buffer behind, possibly an empty one if the stream ended
        // exactly at a chunk's border. A chunk without data is valid there.
        if (flush == Z_FINISH) {
            pngChunk(out_, "IDAT", buffer_.data(), kChunk - stream_.avail_out);
        }
    }
    // Borrowed, so the Output must outlive this object; writePng declares it first.
    Output& out_;
    z_stream stream_;
    Bytes buffer_;
};

enum class PngKind { grey, greyAlpha, rgb, rgba, palette };

// A PNG of `depth` bits a sample (8 or 16; 4 for a palette), optionally
// interlaced (Adam7), each row filtered by its left neighbour.
void writePng(const std::string& path, const Picture& p, PngKind kind, int depth, bool interlaced) {
    Output out(path);
    const unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    out.put(signature, sizeof signature);
    // A palette image has one sample per pixel, the index, though its colours have three parts.
    const int samples = kind == PngKind::grey || kind == PngKind::palette ? 1
                        : kind == PngKind::greyAlpha                      ? 2
                        : kind == PngKind::rgb                            ? 3
                                                                          : 4;
    // PNG builds this number from flags: 1 for a palette, 2 for colour and 4 for alpha. Hence 3
    // for a palette of colours and 6 for colour with alpha.
    const unsigned char colourType = kind == PngKind::grey        ? 0
                                     : kind == PngKind::rgb       ? 2
                                     : kind == PngKind::palette   ? 3
                                     : kind == PngKind::greyAlpha ? 4
                                                                  : 6;
    // Bytes 10 and 11, the compression and filter methods, stay 0, the only values PNG defines for
    // them.
    unsigned char header[13] = {};
    for (int i = 0; i < 4; ++i) {
        header[i] = static_cast<unsigned char>(p.width >> (24 - 8 * i));
        header[4 + i] = static_cast<unsigned char>(p.height >> (24 - 8 * i));
    }
    header[8] = static_cast<unsigned char>(depth);
    header[9] = colourType;
    header[12] = interlaced ? 1 : 0;
    pngChunk(out, "IHDR", header, sizeof header);
    // The palette has to come before the first IDAT. It holds three bytes for each possible index:
    // 48 bytes at depth 4 and 768 at depth 8.
    if (kind == PngKind::palette) {
        Bytes palette;
        for (int i = 0; i < (1 << depth); ++i) {
            const auto c = paletteColour(i, depth);
            palette.insert(palette.end(), c.begin(), c.end());
        }
        pngChunk(out, "PLTE", palette.data(), palette.size());
    }
    PngData data(out);
    const int bitsPerPixel = samples * depth;
    // Distance in bytes to the left neighbour that the filter subtracts. It is 6 for 16-bit RGB; a
    // 4-bit index would give 0, so the least distance is 1 byte.
    const int filterBytes = std::max(1, bitsPerPixel / 8);
    struct Pass {
        int x0, y0, dx, dy;
    };
    // Each pass is a first column and row with the steps between them. The seven passes together
    // visit each pixel once; without interlacing a single pass takes them all in order.
    const std::vector<Pass> passes =
        interlaced ? std::vector<Pass>{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                       {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}
                   : std::vector<Pass>{{0, 0, 1, 1}};
    for (const Pass& pass : passes) {
        // Rounded up, so that a last incomplete step still counts. For a width of 10, the pass
        // starting at column 4 with step 8 has (10 - 4 + 7) / 8 = 1 column; for a width of 4 it
        // has none.
        const int columns = (p.width - pass.x0 + pass.dx - 1) / pass.dx;
        // A pass without pixels must add nothing to the stream, not even the filter bytes of its
        // rows. This happens only in pictures smaller than 5 pixels on a side.
        if (columns <= 0 || pass.y0 >= p.height) {
            continue;
        }
        // Rows end on a whole byte: three 4-bit indices are 12 bits and take 2 bytes.
        const std::size_t rowBytes = (static_cast<std::size_t>(columns) * bitsPerPixel + 7) / 8;
        Bytes raw(rowBytes);
        Bytes filtered(rowBytes + 1);
        for (int y = pass.y0; y < p.height; y += pass.dy) {
            // Indices are OR-ed in below, so bits left over from the row before would mix with
            // them. Clearing also keeps the unused bits at the row's end zero.
            std::fill(raw.begin(), raw.end(), 0);
            for (int i = 0; i < columns; ++i) {
                const int x = pass.x0 + i * pass.dx;
                if (kind == PngKind::palette) {
                    const unsigned char v = p.index(x, y, depth);
                    const int bit = i * depth;
                    // The leftmost pixel takes the highest bits. At depth 4, pixel 0 is shifted by
                    // 4 and pixel 1 by 0, both into byte 0; at depth 8 the shift is 0 throughout.
                    raw[static_cast<std::size_t>(bit / 8)] |=
                        static_cast<unsigned char>(v << (8 - depth - bit % 8));
                    continue;
                }
                const auto t = p.rgba(x, y);
                std::array<int, 4> s{};
                const int g = p.grey(x, y);
                switch (kind) {
                case PngKind::grey:
                    s = {g};
                    break;
                case PngKind::greyAlpha:
                    s = {g, t[3]};
                    break;
                default:
                    // Serves RGB and RGBA alike: the loop below stops at `samples`, so RGB leaves
                    // the alpha out.
                    s = {t[0], t[1], t[2], t[3]};
                }
                for (int c = 0; c < samples; ++c) {
                    if (depth == 16) {
                        // The low byte varies too, so that it is not a widened 8-bit image.
                        raw[(static_cast<std::size_t>(i) * samples + c) * 2] =
                            static_cast<unsigned char>(s[c]);
                        // The channel number is added to y so that the samples of one pixel get
                        // different low bytes. The high byte comes first, as PNG stores 16-bit
                        // samples.
                        raw[(static_cast<std::size_t>(i) * samples + c) * 2 + 1] =
                            static_cast<unsigned char>(hash(static_cast<std::uint32_t>(x),
                                                            static_cast<std::uint32_t>(y + c)));
                    } else {
                        raw[static_cast<std::size_t>(i) * samples + c] =
                            static_cast<unsigned char>(s[c]);
                    }
                }
            }
            filtered[0] = 1; // Sub
            for (std::size_t k = 0; k < rowBytes; ++k) {
                // The difference is taken from the unfiltered bytes and wraps modulo 256, which a
                // reader undoes by adding. The first pixel of a row has no left neighbour and is
                // stored unchanged.
                filtered[k + 1] = static_cast<unsigned char>(
                    raw[k] -
                    (k >= static_cast<std::size_t>(filterBytes) ? raw[k - filterBytes] : 0));
            }
            data.row(filtered);
        }
    }
    // Has to come before IEND, since it writes the last IDAT chunk.
    data.finish();
    pngChunk(out, "IEND", nullptr, 0);
}

// ---- JPEG ----

void writeJpeg(const std::string& path, const Picture& p, bool grey, bool progressive) {
    // A C stream rather than an Output, because libjpeg's stdio destination writes to a FILE.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
    jpeg_compress_struct c{};
    jpeg_error_mgr errors{};
    // Set before the compressor is created, as creating it can already report errors. The standard
    // handler prints a message and exits the process, so the calls below have no results to check.
    c.err = jpeg_std_error(&errors);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, file);
    c.image_width = static_cast<JDIMENSION>(p.width);
    c.image_height = static_cast<JDIMENSION>(p.height);
    // The input's layout must be known before jpeg_set_defaults, which picks the file's colour
    // space from it.
    c.input_components = grey ? 1 : 3;
    c.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&c);
    constexpr int kQuality = 90;
    // TRUE limits the quantisation tables to 8-bit entries, which baseline JPEG requires.
    jpeg_set_quality(&c, kQuality, TRUE);
    if (progressive) {
        // Replaces the single scan by a series of them, so it must follow the defaults and precede
        // the start.
        jpeg_simple_progression(&c);
    }
    jpeg_start_compress(&c, TRUE);
    Bytes row(static_cast<std::size_t>(p.width) * c.input_components);
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            if (grey) {
                row[static_cast<std::size_t>(x)] = p.grey(x, y);
            } else {
                const auto t = p.rgba(x, y);
                // Copies red, green and blue and leaves out alpha, which JPEG does not hold.
                std::memcpy(&row[static_cast<std::size_t>(x) * 3], t.data(), 3);
            }
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    // Writes what is still buffered, so it has to precede fclose. For a progressive file the scans
    // themselves are written only here, from coefficients libjpeg kept for the whole picture.
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(file);
}

// ---- BMP ----

// 8-bit indices run-length coded (RLE8), or 4-bit ones (RLE4): a run is a
// count and a byte (for RLE4 two indices taken in turn); a literal is 0, a
// count of at least 3 and the indices, padded to a 16-bit word.
Bytes rleBmpRow(const Bytes& indices, bool four) {
    // Codes one row without its end mark, which writeBmp adds. Packets never cross rows.
    Bytes out;
    const std::size_t n = indices.size();
    std::size_t i = 0;
    // Longest run or literal that fits the one-byte count. For 4-bit indices it is even, so a
    // literal of full length fills whole bytes.
    const std::size_t maxRun = four ? 254 : 255;
    while (i < n) {
        std::size_t run = 1;
        while (i + run < n && run < maxRun && indices[i + run] == indices[i]) {
            ++run;
        }
        // After a zero byte, counts 0 to 2 mean end of line, end of bitmap and a jump, so a
        // literal needs at least three indices. When fewer remain, each goes out as a run of one:
        // a final 5 5 becomes 01 05 01 05 in RLE8.
        if (run >= 3 || n - i < 3) {
            const std::size_t count = run >= 3 ? run : 1;
            out.push_back(static_cast<unsigned char>(count));
            out.push_back(four ? static_cast<unsigned char>(indices[i] << 4 | indices[i])
                               : indices[i]);
            i += count;
            continue;
        }
        // A literal up to the next run of 3 or more.
        std::size_t end = i;
        // There is no run of three at i itself, or the branch above would have taken it, so this
        // moves on by at least one index.
        while (end < n && end - i < maxRun &&
               !(end + 2 < n && indices[end] == indices[end + 1] &&
                 indices[end] == indices[end + 2])) {
            ++end;
        }
        std::size_t count = end - i;
        // At least three indices remain here, so a short literal can be widened to 3 by taking the
        // start of the following run. The row 1 2 7 7 7 gives the literal 1 2 7 and then two runs
        // of one 7.
        if (count < 3) {
            count = std::min<std::size_t>(3, n - i);
        }
        out.push_back(0);
        out.push_back(static_cast<unsigned char>(count));
        if (four) {
            // Two indices a byte, the left one in the high half. An odd count leaves the last low
            // half 0, which a reader skips because the count does not include it.
            for (std::size_t k = 0; k < count; k += 2) {
                const unsigned char high = indices[i + k];
                const unsigned char low = k + 1 < count ? indices[i + k + 1] : 0;
                out.push_back(static_cast<unsigned char>(high << 4 | low));
            }
            // The padding goes by bytes, not indices: 5 indices take 3 bytes and need one more,
            // while 3 indices take 2 and need none.
            if (((count + 1) / 2) % 2 != 0) {
                out.push_back(0);
            }
        } else {
            out.insert(out.end(), indices.begin() + static_cast<std::ptrdiff_t>(i),
                       indices.begin() + static_cast<std::ptrdiff_t>(i + count));
            if (count % 2 != 0) {
                out.push_back(0);
            }
        }
        i += count;
    }
    return out;
}

enum class BmpKind { bits1, bits4, bits8, bits16, bits24, bits32, rle8, rle4, v5Masks32 };

void writeBmp(const std::string& path, const Picture& p, BmpKind kind) {
    Output out(path);
    const bool v5 = kind == BmpKind::v5Masks32;
    // Bits per pixel once decoded; the run-length kinds state the size of their indices here.
    const int bits = kind == BmpKind::bits1                            ? 1
                     : kind == BmpKind::bits4 || kind == BmpKind::rle4 ? 4
                     : kind == BmpKind::bits8 || kind == BmpKind::rle8 ? 8
                     : kind == BmpKind::bits16                         ? 16
                     : kind == BmpKind::bits24                         ? 24
                                                                       : 32;
    const int paletteSize = bits <= 8 ? 1 << bits : 0;
    const std::uint32_t headerSize = v5 ? 124 : 40;
    // The pixels follow the 14-byte file header, the info header and four bytes per palette entry:
    // 14 + 40 + 1024 = 1078 for 8 bits, and 138 for version 5.
    const std::uint32_t pixelOffset = 14 + headerSize + static_cast<std::uint32_t>(paletteSize) * 4;
    constexpr std::uint32_t kRle8 = 1, kRle4 = 2, kBitFields = 3;
    const std::uint32_t compression = kind == BmpKind::rle8   ? kRle8
                                      : kind == BmpKind::rle4 ? kRle4
                                      : v5                    ? kBitFields
                                                              : 0;
    out.put("BM", 2);
    out.le(0, 4); // file size, written at the end
    out.le(0, 4);
    out.le(pixelOffset, 4);
    out.le(headerSize, 4);
    out.le(static_cast<std::uint32_t>(p.width), 4);
    out.le(static_cast<std::uint32_t>(p.height), 4); // positive: bottom row first
    out.le(1, 2);
    out.le(static_cast<std::uint32_t>(bits), 2);
    out.le(compression, 4);
    out.le(0, 4); // image size, written at the end
    out.le(2835, 4);
    out.le(2835, 4);
    out.le(static_cast<std::uint32_t>(paletteSize), 4);
    out.le(0, 4);
    // Red, green, blue and alpha masks of a little-endian 32-bit word. They match the order in
    // which the row loop stores the bytes: blue, green, red, alpha.
    if (v5) {
        out.le(0x00FF0000u, 4);
        out.le(0x0000FF00u, 4);
        out.le(0x000000FFu, 4);
        out.le(0xFF000000u, 4);
        out.put("BGRs", 4); // sRGB, as little-endian "sRGB"
        // The fields up to here make up 60 of the 124 header bytes. The others must still be
        // present, or the pixels would not start at pixelOffset.
        const Bytes rest(124 - 60, 0);
        out.put(rest);
    }
    for (int i = 0; i < paletteSize; ++i) {
        const auto c = paletteColour(i, bits);
        // BMP palettes store blue first and fill each entry up to four bytes.
        const unsigned char entry[4] = {c[2], c[1], c[0], 0};
        out.put(entry, 4);
    }
    // Rows are padded to a multiple of 4 bytes: 10 pixels of 24 bits are 30 bytes and take 32.
    // Run-length rows do not use this buffer.
    const std::size_t padded = (static_cast<std::size_t>(p.width) * bits + 31) / 32 * 4;
    Bytes row(padded);
    Bytes indices(static_cast<std::size_t>(p.width));
    for (int y = p.height - 1; y >= 0; --y) {
        if (kind == BmpKind::rle8 || kind == BmpKind::rle4) {
            for (int x = 0; x < p.width; ++x) {
                indices[static_cast<std::size_t>(x)] = p.index(x, y, bits);
            }
            out.put(rleBmpRow(indices, kind == BmpKind::rle4));
            // After a row, 0 0 ends the line. Row 0 of the picture is written last, so it gets 0
            // 1, the end of the bitmap, instead.
            const unsigned char end[2] = {0, static_cast<unsigned char>(y == 0 ? 1 : 0)};
            out.put(end, 2);
            continue;
        }
        // Clears the bits that the palette branch ORs into and keeps the padding zero.
        std::fill(row.begin(), row.end(), 0);
        for (int x = 0; x < p.width; ++x) {
            const auto ux = static_cast<std::size_t>(x);
            if (bits <= 8) {
                const std::size_t bit = ux * static_cast<std::size_t>(bits);
                // The leftmost pixel sits in the highest bits: with 1 bit per pixel, pixel 9 goes
                // to byte 1 with a shift of 6.
                row[bit / 8] |=
                    static_cast<unsigned char>(p.index(x, y, bits) << (8 - bits - bit % 8));
                continue;
            }
            const auto t = p.rgba(x, y);
            if (bits == 16) {
                // Five bits per colour with the top bit left 0, the layout a 16-bit BMP without
                // masks has. The texel (9, 231, 105) becomes 1, 28 and 13, together 1933, stored
                // as 8D 07 in hexadecimal.
                const int v = (t[0] >> 3) << 10 | (t[1] >> 3) << 5 | t[2] >> 3;
                row[ux * 2] = static_cast<unsigned char>(v);
                row[ux * 2 + 1] = static_cast<unsigned char>(v >> 8);
            } else {
                const std::size_t step = static_cast<std::size_t>(bits / 8);
                row[ux * step] = t[2];
                row[ux * step + 1] = t[1];
                row[ux * step + 2] = t[0];
                if (bits == 32) {
                    row[ux * step + 3] = t[3];
                }
            }
        }
        out.put(row);
    }
    const std::uint64_t size = out.tell();
    // Back to the two size fields left at 0: the file size at byte 2, and the image size at byte
    // 34, which is 20 bytes into the info header. The run-length kinds know their size only now.
    out.seek(2);
    out.le(static_cast<std::uint32_t>(size), 4);
    out.seek(34);
    out.le(static_cast<std::uint32_t>(size - pixelOffset), 4);
}

// ---- TGA ----

enum class TgaKind { grey, colourMapped, rgb, rgba };

// Raw or run-length (packets of up to 128 pixels, none across a row), bottom row first.
void writeTga(const std::string& path, const Picture& p, TgaKind kind, bool rle) {
    Output out(path);
    const bool mapped = kind == TgaKind::colourMapped;
    const int bytes = kind == TgaKind::rgb ? 3 : kind == TgaKind::rgba ? 4 : 1;
    // TGA numbers its types 1 for colour-mapped, 2 for true colour and 3 for grey, and adds 8 for
    // run-length coding, so 24-bit run-length is 10.
    const int type = (mapped ? 1 : kind == TgaKind::grey ? 3 : 2) + (rle ? 8 : 0);
    // Numbers are little-endian. The colour map's length of 256 is the byte pair 0 and 1, and its
    // entries have 24 bits. The last byte gives the number of alpha bits; its origin bit stays
    // clear, which means that the bottom row comes first.
    const unsigned char header[18] = {0,
                                      static_cast<unsigned char>(mapped ? 1 : 0),
                                      static_cast<unsigned char>(type),
                                      0,
                                      0,
                                      static_cast<unsigned char>(mapped ? 0 : 0),
                                      static_cast<unsigned char>(mapped ? 1 : 0),
                                      static_cast<unsigned char>(mapped ? 24 : 0),
                                      0,
                                      0,
                                      0,
                                      0,
                                      static_cast<unsigned char>(p.width),
                                      static_cast<unsigned char>(p.width >> 8),
                                      static_cast<unsigned char>(p.height),
                                      static_cast<unsigned char>(p.height >> 8),
                                      static_cast<unsigned char>(bytes * 8),
                                      static_cast<unsigned char>(kind == TgaKind::rgba ? 8 : 0)};
    out.put(header, sizeof header);
    if (mapped) {
        for (int i = 0; i < 256; ++i) {
            const auto c = paletteColour(i, 8);
            // Blue first, like the true-colour pixels below.
            const unsigned char entry[3] = {c[2], c[1], c[0]};
            out.put(entry, 3);
        }
    }
    const auto ub = static_cast<std::size_t>(bytes);
    Bytes row(static_cast<std::size_t>(p.width) * ub);
    for (int y = p.height - 1; y >= 0; --y) {
        for (int x = 0; x < p.width; ++x) {
            unsigned char* to = &row[static_cast<std::size_t>(x) * ub];
            if (mapped) {
                to[0] = p.index(x, y, 8);
            } else if (kind == TgaKind::grey) {
                to[0] = p.grey(x, y);
            } else {
                const auto t = p.rgba(x, y);
                to[0] = t[2];
                to[1] = t[1];
                to[2] = t[0];
                if (bytes == 4) {
                    to[3] = t[3];
                }
            }
        }
        if (!rle) {
            out.put(row);
            continue;
        }
        const auto n = static_cast<std::size_t>(p.width);
        // Compares whole pixels, so a run needs all channels equal, alpha included.
        const auto same = [&](std::size_t a, std::size_t b) {
            return std::memcmp(&row[a * ub], &row[b * ub], ub) == 0;
        };
        std::size_t i = 0;
        while (i < n) {
            std::size_t run = 1;
            while (i + run < n && run < 128 && same(i, i + run)) {
                ++run;
            }
            if (run >= 2) {
                // The high bit marks a run and the low seven bits hold its length less one, so 128
                // pixels fit: a run of 2 is 0x81, one of 128 is 0xFF.
                const auto packet = static_cast<unsigned char>(0x80 | (run - 1));
                out.put(&packet, 1);
                out.put(&row[i * ub], ub);
                i += run;
                continue;
            }
            // Pixel i differs from the next or is the last, so it belongs to the literal. The
            // literal ends before the next equal pair: A B B gives a literal of one A and then a
            // run of two B.
            std::size_t end = i + 1;
            while (end < n && end - i < 128 && !(end + 1 < n && same(end, end + 1))) {
                ++end;
            }
            const auto packet = static_cast<unsigned char>(end - i - 1);
            out.put(&packet, 1);
            out.put(&row[i * ub], (end - i) * ub);
            i = end;
        }
    }
}

// ---- PSD ----

// PackBits: 0..127 then header + 1 literal bytes, 129..255 then one byte
// repeated 257 - header times.
Bytes packBits(const unsigned char* data, std::size_t n) {
    Bytes out;
    std::size_t i = 0;
    while (i < n) {
        std::size_t run = 1;
        while (i + run < n && run < 128 && data[i + run] == data[i]) {
            ++run;
        }
        if (run >= 2) {
            // Runs of 2 to 128 give headers 255 down to 129. The value 128, which PackBits readers
            // skip, is never written. The bytes A A A B C become 254 A, then 1 B C.
            out.push_back(static_cast<unsigned char>(257 - run));
            out.push_back(data[i]);
            i += run;
            continue;
        }
        std::size_t end = i + 1;
        while (end < n && end - i < 128 && !(end + 1 < n && data[end] == data[end + 1])) {
            ++end;
        }
        out.push_back(static_cast<unsigned char>(end - i - 1));
        out.insert(out.end(), data + i, data + end);
        i = end;
    }
    return out;
}

// Expects 3 or 4 channels, since a texel has four values to take planes from. The header fields
// are in fixed order and big-endian, followed by three empty sections and the pixels.
void writePsd(const std::string& path, const Picture& p, int channels, bool rle) {
    Output out(path);
    out.put("8BPS", 4);
    out.be(1, 2);
    out.be(0, 6);
    out.be(static_cast<std::uint32_t>(channels), 2);
    out.be(static_cast<std::uint32_t>(p.height), 4);
    out.be(static_cast<std::uint32_t>(p.width), 4);
    out.be(8, 2);
    out.be(3, 2); // RGB
    out.be(0, 4); // colour mode data
    out.be(0, 4); // image resources
    out.be(0, 4); // layers and masks
    // One coding applies to the whole picture: 0 for raw and 1 for PackBits.
    out.be(rle ? 1 : 0, 2);
    const auto w = static_cast<std::size_t>(p.width);
    Bytes plane(w);
    // PSD stores all rows of one channel before the next channel. The texels are therefore worked
    // out again for each channel, which costs time but keeps only one row in memory.
    const auto fillPlane = [&](int c, int y) {
        for (int x = 0; x < p.width; ++x) {
            plane[static_cast<std::size_t>(x)] = p.rgba(x, y)[static_cast<std::size_t>(c)];
        }
    };
    if (!rle) {
        for (int c = 0; c < channels; ++c) {
            for (int y = 0; y < p.height; ++y) {
                fillPlane(c, y);
                out.put(plane);
            }
        }
        return;
    }
    // The row byte counts come first; they are known once the rows are coded.
    const std::uint64_t counts = out.tell();
    // Holds the place of the table, two bytes per row and channel: 24576 bytes for 3 channels of
    // 4096 rows.
    const Bytes zeros(static_cast<std::size_t>(channels) * static_cast<std::size_t>(p.height) * 2,
                      0);
    out.put(zeros);
    std::vector<std::uint16_t> sizes;
    for (int c = 0; c < channels; ++c) {
        for (int y = 0; y < p.height; ++y) {
            fillPlane(c, y);
            const Bytes packed = packBits(plane.data(), w);
            sizes.push_back(static_cast<std::uint16_t>(packed.size()));
            out.put(packed);
        }
    }
    // Fills in the table in the order in which the rows were coded, channel by channel. There is
    // one entry per coded row, so this overwrites exactly the reserved zeros and stops before the
    // pixel data.
    out.seek(counts);
    for (const std::uint16_t size : sizes) {
        out.be(size, 2);
    }
}

// ---- Radiance ----

void writeHdr(const std::string& path, const Picture& p, bool rle) {
    Output out(path);
    // An empty line ends the header. The size line after it states that rows run from top to
    // bottom and pixels from left to right, so this writer goes up from row 0.
    const std::string header = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y " +
                               std::to_string(p.height) + " +X " + std::to_string(p.width) + "\n";
    out.put(header.data(), header.size());
    const auto w = static_cast<std::size_t>(p.width);
    Bytes rgbe(w * 4);
    Bytes component(w);
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const auto t = p.rgba(x, y);
            unsigned char* to = &rgbe[static_cast<std::size_t>(x) * 4];
            // Mantissas of at least 16 (a flat first pixel never reads as a run-length start).
            to[0] = static_cast<unsigned char>(std::max<int>(16, t[0]));
            to[1] = static_cast<unsigned char>(std::max<int>(16, t[1]));
            to[2] = static_cast<unsigned char>(std::max<int>(16, t[2]));
            // The shared exponent runs from 126 to 129 and changes every 64 texels, so its plane
            // has long runs. In row 0 it is 126 up to x 63 and 129 from x 192, then starts over at
            // x 256.
            to[3] = static_cast<unsigned char>(126 + (x / 64 + y / 64) % 4);
        }
        if (!rle) {
            out.put(rgbe);
            continue;
        }
        // Marks a run-length row: two bytes of 2, then the width with its high byte first. A width
        // of 16384 gives 02 02 40 00 in hexadecimal.
        const unsigned char start[4] = {2, 2, static_cast<unsigned char>(w >> 8),
                                        static_cast<unsigned char>(w)};
        out.put(start, 4);
        // Red, green, blue and exponent are each coded for the whole row, one after the other, so
        // equal exponents form runs even where the colours are noisy.
        for (std::size_t c = 0; c < 4; ++c) {
            for (std::size_t x = 0; x < w; ++x) {
                component[x] = rgbe[x * 4 + c];
            }
            // Runs of 3 to 127 as count + 128 and a byte; literals of up to 128.
            std::size_t i = 0;
            while (i < w) {
                std::size_t run = 1;
                // The length is stored with 128 added, so 127 is the longest run that fits a byte.
                while (i + run < w && run < 127 && component[i + run] == component[i]) {
                    ++run;
                }
                if (run >= 3) {
                    const unsigned char packet[2] = {static_cast<unsigned char>(128 + run),
                                                     component[i]};
                    out.put(packet, 2);
                    i += run;
                    continue;
                }
                std::size_t end = i + 1;
                // Stops only before three equal bytes; a pair stays inside the literal, as a run
                // of two would not be written as one.
                while (end < w && end - i < 128 &&
                       !(end + 2 < w && component[end] == component[end + 1] &&
                         component[end] == component[end + 2])) {
                    ++end;
                }
                // From 1 to 128. Larger values mean a run, so the 128 limit above keeps the two
                // apart.
                const auto count = static_cast<unsigned char>(end - i);
                out.put(&count, 1);
                out.put(&component[i], end - i);
                i = end;
            }
        }
    }
}

// ---- DDS ----

enum class DdsKind { dxt1, dxt5, rgb, rgba };

void writeDds(const std::string& path, const Picture& p, DdsKind kind) {
    Output out(path);
    const bool compressed = kind == DdsKind::dxt1 || kind == DdsKind::dxt5;
    const int channels = kind == DdsKind::dxt1 || kind == DdsKind::rgb ? 3 : 4;
    const auto w = static_cast<std::size_t>(p.width);
    // Size of the whole picture, which has a single level. The block size follows from the channel
    // count here: 3 goes with DXT1 and 4 with DXT5.
    const std::size_t levelBytes =
        compressed ? dxt::imageBytes(p.width, p.height, channels)
                   : w * static_cast<std::size_t>(p.height) * static_cast<std::size_t>(channels);
    constexpr std::uint32_t kCaps = 0x1, kHeight = 0x2, kWidth = 0x4, kPitch = 0x8,
                            kPixelFormat = 0x1000, kLinearSize = 0x80000;
    constexpr std::uint32_t kAlphaPixels = 0x1, kFourCC = 0x4, kRgb = 0x40, kTexture = 0x1000;
    out.put("DDS ", 4);
    out.le(124, 4);
    // The last flag says how to read the size field after the width: as the bytes of the whole
    // compressed picture, or as the bytes of one row, 49152 for 16384 pixels of 24 bits.
    out.le(kCaps | kHeight | kWidth | kPixelFormat | (compressed ? kLinearSize : kPitch), 4);
    out.le(static_cast<std::uint32_t>(p.height), 4);
    out.le(static_cast<std::uint32_t>(p.width), 4);
    out.le(static_cast<std::uint32_t>(compressed ? levelBytes
                                                 : w * static_cast<std::size_t>(channels)),
           4);
    out.le(0, 4); // depth
    out.le(0, 4); // mipmap count
    out.put(Bytes(44, 0));
    out.le(32, 4);
    out.le(compressed ? kFourCC : kRgb | (channels == 4 ? kAlphaPixels : 0), 4);
    // The length is given explicitly, so the four zero bytes of the uncompressed kinds are written
    // too.
    out.put(compressed ? (kind == DdsKind::dxt1 ? "DXT1" : "DXT5") : "\0\0\0\0", 4);
    out.le(compressed ? 0 : static_cast<std::uint32_t>(channels * 8), 4);
    // Red, green and blue masks of a little-endian word, so blue is the first byte in the file.
    // Compressed kinds have no masks and write zeros.
    out.le(compressed ? 0 : 0x00FF0000u, 4);
    out.le(compressed ? 0 : 0x0000FF00u, 4);
    out.le(compressed ? 0 : 0x000000FFu, 4);
    out.le(compressed || channels == 3 ? 0 : 0xFF000000u, 4);
    out.le(kTexture, 4);
    // Brings the header to the 124 bytes stated at its start; the pixels follow directly.
    out.put(Bytes(16, 0));
    const auto uc = static_cast<std::size_t>(channels);
    // DXT codes blocks of 4 x 4 texels, so four rows are the least that can be compressed at once.
    // The uncompressed kinds share the same loop and buffer.
    constexpr int kBandRows = 4;
    Bytes band(w * uc * kBandRows);
    Bytes blocks(dxt::imageBytes(p.width, kBandRows, channels));
    for (int top = 0; top < p.height; top += kBandRows) {
        // The last band may be shorter: with 10 rows, the one starting at row 8 has 2. The row
        // count is passed on below, so old rows still in the buffer are not written.
        const int rows = std::min(kBandRows, p.height - top);
        for (int r = 0; r < rows; ++r) {
            for (int x = 0; x < p.width; ++x) {
                const auto t = p.rgba(x, top + r);
                unsigned char* to =
                    &band[(static_cast<std::size_t>(r) * w + static_cast<std::size_t>(x)) * uc];
                if (compressed) {
                    // The compressor gets red first, unlike the uncompressed pixels; for DXT1 the
                    // copy of 3 bytes drops alpha.
                    std::memcpy(to, t.data(), uc);
                } else {
                    // Stored blue first, as the masks say.
                    to[0] = t[2];
                    to[1] = t[1];
                    to[2] = t[0];
                    if (channels == 4) {
                        to[3] = t[3];
                    }
                }
            }
        }
        if (compressed) {
            dxt::compressBlockRow(band.data(), p.width, rows, channels, 0, blocks.data());
            // The buffer has room for a full band, so the size is worked out again for the rows
            // really present.
            out.put(blocks.data(), dxt::imageBytes(p.width, rows, channels));
        } else {
            out.put(band.data(), w * uc * static_cast<std::size_t>(rows));
        }
    }
}

// One output file: its name in the folder, and a call that writes the picture to the path it is
// given with the format's settings already chosen.
struct Variant {
    const char* name;
    std::function<void(const std::string&, const Picture&)> write;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: %s FOLDER [WIDTH HEIGHT]\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    Picture p{16384, 4096};
    if (argc == 4) {
        // atoi gives 0 for text that is no number, and the range check below then refuses it.
        p.width = std::atoi(argv[2]);
        p.height = std::atoi(argv[3]);
    }
    // The sides must fit the 16-bit size fields of TGA. The check comes before any file is opened,
    // so a bad size leaves the folder untouched.
    if (p.width < 1 || p.height < 1 || p.width > 65535 || p.height > 65535) {
        std::fprintf(stderr, "bad size\n");
        return 2;
    }
    const std::vector<Variant> variants = {
        {"jpeg-rgb.jpg", [](auto& path, auto& pic) { writeJpeg(path, pic, false, false); }},
        {"jpeg-grey.jpg", [](auto& path, auto& pic) { writeJpeg(path, pic, true, false); }},
        {"jpeg-progressive.jpg", [](auto& path, auto& pic) { writeJpeg(path, pic, false, true); }},
        {"png-grey.png",
         [](auto& path, auto& pic) { writePng(path, pic, PngKind::grey, 8, false); }},
        {"png-grey-alpha.png",
         [](auto& path, auto& pic) { writePng(path, pic, PngKind::greyAlpha, 8, false); }},
        {"png-rgb.png", [](auto& path, auto& pic) { writePng(path, pic, PngKind::rgb, 8, false); }},
        {"png-rgba.png",
         [](auto& path, auto& pic) { writePng(path, pic, PngKind::rgba, 8, false); }},
        {"png-palette.png",
         [](auto& path, auto& pic) { writePng(path, pic, PngKind::palette, 8, false); }},
        {"png-palette4.png",
         [](auto& path, auto& pic) { writePng(path, pic, PngKind::palette, 4, false); }},
        {"png-rgb16.png",
         [](auto& path, auto& pic) { writePng(path, pic, PngKind::rgb, 16, false); }},
        {"png-rgba16.png",
         [](auto& path, auto& pic) { writePng(path, pic, PngKind::rgba, 16, false); }},
        {"png-rgb-interlaced.png",
         [](auto& path, auto& pic) { writePng(path, pic, PngKind::rgb, 8, true); }},
        {"bmp-1.bmp", [](auto& path, auto& pic) { writeBmp(path, pic, BmpKind::bits1); }},
        {"bmp-4.bmp", [](auto& path, auto& pic) { writeBmp(path, pic, BmpKind::bits4); }},
        {"bmp-8.bmp", [](auto& path, auto& pic) { writeBmp(path, pic, BmpKind::bits8); }},
        {"bmp-16.bmp", [](auto& path, auto& pic) { writeBmp(path, pic, BmpKind::bits16); }},
        {"bmp-24.bmp", [](auto& path, auto& pic) { writeBmp(path, pic, BmpKind::bits24); }},
        {"bmp-32.bmp", [](auto& path, auto& pic) { writeBmp(path, pic, BmpKind::bits32); }},
        {"bmp-rle8.bmp", [](auto& path, auto& pic) { writeBmp(path, pic, BmpKind::rle8); }},
        {"bmp-rle4.bmp", [](auto& path, auto& pic) { writeBmp(path, pic, BmpKind::rle4); }},
        {"bmp-v5-32.bmp", [](auto& path, auto& pic) { writeBmp(path, pic, BmpKind::v5Masks32); }},
        {"tga-grey.tga", [](auto& path, auto& pic) { writeTga(path, pic, TgaKind::grey, false); }},
        {"tga-mapped.tga",
         [](auto& path, auto& pic) { writeTga(path, pic, TgaKind::colourMapped, false); }},
        {"tga-24.tga", [](auto& path, auto& pic) { writeTga(path, pic, TgaKind::rgb, false); }},
        {"tga-32.tga", [](auto& path, auto& pic) { writeTga(path, pic, TgaKind::rgba, false); }},
        {"tga-24-rle.tga", [](auto& path, auto& pic) { writeTga(path, pic, TgaKind::rgb, true); }},
        {"tga-32-rle.tga", [](auto& path, auto& pic) { writeTga(path, pic, TgaKind::rgba, true); }},
        {"psd-3.psd", [](auto& path, auto& pic) { writePsd(path, pic, 3, false); }},
        {"psd-4.psd", [](auto& path, auto& pic) { writePsd(path, pic, 4, false); }},
        {"psd-3-rle.psd", [](auto& path, auto& pic) { writePsd(path, pic, 3, true); }},
        {"psd-4-rle.psd", [](auto& path, auto& pic) { writePsd(path, pic, 4, true); }},
        {"hdr-flat.hdr", [](auto& path, auto& pic) { writeHdr(path, pic, false); }},
        {"hdr-rle.hdr", [](auto& path, auto& pic) { writeHdr(path, pic, true); }},
        {"dds-dxt1.dds", [](auto& path, auto& pic) { writeDds(path, pic, DdsKind::dxt1); }},
        {"dds-dxt5.dds", [](auto& path, auto& pic) { writeDds(path, pic, DdsKind::dxt5); }},
        {"dds-rgb.dds", [](auto& path, auto& pic) { writeDds(path, pic, DdsKind::rgb); }},
        {"dds-rgba.dds", [](auto& path, auto& pic) { writeDds(path, pic, DdsKind::rgba); }},
    };
    for (const Variant& v : variants) {
        // The folder must exist already, since opening a file for writing does not create one.
        const std::string path = folder + "/" + v.name;
        v.write(path, p);
        // Printed only after the writer has returned and closed its file, and flushed at once, so
        // a program reading the names through a pipe can open each file as soon as it is named.
        std::printf("%s\n", path.c_str());
        std::fflush(stdout);
    }
    return 0;
}
