#include "render/image_check.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <utility>

#include <zlib.h>

namespace {

// Bytes of a file held at once while a check walks it.
constexpr std::size_t kWindowBytes = 16384;
// Scratch output of the PNG inflater, discarded as it fills.
constexpr std::size_t kInflateBytes = 65536;

// Sequential and random reads over a memory block or an open file. A file is
// read through one window of kWindowBytes, so a check of a large file never
// holds more than that.
class ByteReader {
  public:
    ByteReader(const unsigned char* data, std::size_t size) : data_(data), size_(size) {}
    ByteReader(std::ifstream* file, std::uint64_t size) : file_(file), size_(size) {}

    std::uint64_t size() const { return size_; }
    std::uint64_t tell() const { return pos_; }
    std::uint64_t remaining() const { return pos_ < size_ ? size_ - pos_ : 0; }
    void seek(std::uint64_t pos) { pos_ = pos; }
    void skip(std::uint64_t count) { pos_ += count; }

    // The next byte, or -1 past the end.
    int byte() {
        unsigned char value = 0;
        return bytes(&value, 1) ? value : -1;
    }

    // Copies `count` bytes; false, with the position at the end, when fewer remain.
    bool bytes(unsigned char* out, std::size_t count) {
        while (count > 0) {
            if (pos_ >= size_) {
                return false;
            }
            const unsigned char* from = nullptr;
            std::uint64_t available = size_ - pos_;
            if (data_ != nullptr) {
                from = data_ + pos_;
            } else {
                if (pos_ < windowStart_ || pos_ >= windowStart_ + windowLength_) {
                    if (!fill()) {
                        return false;
                    }
                }
                from =
                    reinterpret_cast<const unsigned char*>(window_.data()) + (pos_ - windowStart_);
                available = std::min(available, windowStart_ + windowLength_ - pos_);
            }
            const std::size_t step =
                static_cast<std::size_t>(std::min<std::uint64_t>(available, count));
            std::memcpy(out, from, step);
            out += step;
            count -= step;
            pos_ += step;
        }
        return true;
    }

    // Unsigned integers of 2 or 4 bytes, little- or big-endian.
    bool uintLE(int count, std::uint32_t& value) { return readUint(count, false, value); }
    bool uintBE(int count, std::uint32_t& value) { return readUint(count, true, value); }

  private:
    bool readUint(int count, bool bigEndian, std::uint32_t& value) {
        std::array<unsigned char, 4> raw{};
        if (!bytes(raw.data(), static_cast<std::size_t>(count))) {
            return false;
        }
        value = 0;
        for (int i = 0; i < count; ++i) {
            const int shift = 8 * (bigEndian ? count - 1 - i : i);
            value |= static_cast<std::uint32_t>(raw[static_cast<std::size_t>(i)]) << shift;
        }
        return true;
    }

    bool fill() {
        file_->clear();
        file_->seekg(static_cast<std::streamoff>(pos_));
        file_->read(window_.data(), static_cast<std::streamsize>(window_.size()));
        windowStart_ = pos_;
        windowLength_ = static_cast<std::uint64_t>(file_->gcount());
        return windowLength_ > 0;
    }

    const unsigned char* data_ = nullptr;
    std::ifstream* file_ = nullptr;
    std::uint64_t size_ = 0;
    std::uint64_t pos_ = 0;
    std::uint64_t windowStart_ = 0;
    std::uint64_t windowLength_ = 0;
    std::array<char, kWindowBytes> window_{};
};

std::string sizeText(std::int64_t width, std::int64_t height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

// Sides as declared; signed so that negative sizes read from a header show as such.
std::string sizeRejection(std::int64_t width, std::int64_t height) {
    if (width <= 0 || height <= 0) {
        return "bad image size: " + sizeText(width, height);
    }
    const auto w = static_cast<std::uint64_t>(width);
    const auto h = static_cast<std::uint64_t>(height);
    if (w > kMaxImageSide || h > kMaxImageSide || w * h > kMaxImagePixels) {
        return "image too large: " + sizeText(width, height);
    }
    return "";
}

// --- JPEG ------------------------------------------------------------------
// Walks every marker up to the end of image, entropy-coded data included:
// SOIL skips a segment by its length minus two, so a length below 2 steps
// backwards and loops forever, wherever that segment sits. The tables are
// followed too: SOIL keeps them in an uninitialised structure, so a scan that
// uses a table no DQT or DHT defined decodes with stack garbage as indices.

constexpr int kJpegSoi = 0xD8;
constexpr int kJpegEoi = 0xD9;
constexpr int kJpegDht = 0xC4;
constexpr int kJpegDqt = 0xDB;
constexpr int kJpegSos = 0xDA;
constexpr std::uint32_t kMinSegmentLength = 2;
// Table slots per kind (quantisation, DC and AC Huffman) and components SOIL handles.
constexpr std::uint32_t kJpegTableSlots = 4;
constexpr std::uint32_t kJpegMaxComponents = 4;

bool isJpegStartOfFrame(int marker) {
    // C0..CF except DHT, JPG (C8) and DAC (CC).
    return marker >= 0xC0 && marker <= 0xCF && marker != kJpegDht && marker != 0xC8 &&
           marker != 0xCC;
}

bool isJpegStandalone(int marker) {
    // Stuffed zero, TEM, RST0..RST7, SOI: no length follows.
    return marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7) ||
           marker == kJpegSoi;
}

// What the segments so far have defined. Any field SOIL itself would refuse
// (a table slot above 3, a fifth component) ends the walk with no verdict.
struct JpegTables {
    std::array<bool, kJpegTableSlots> quant{};
    std::array<std::array<bool, kJpegTableSlots>, 2> huffman{};
    // The start-of-frame marker: it says which tables a scan reads.
    int frame = 0;
    std::uint32_t components = 0;
    std::array<std::uint32_t, kJpegMaxComponents> componentId{};
    std::array<std::uint32_t, kJpegMaxComponents> componentQuant{};
};

// The result of one segment: carry on, stop with no objection, or refuse.
struct JpegVerdict {
    bool stop = false;
    std::string reason;
};

const JpegVerdict kJpegContinue{};
const JpegVerdict kJpegAccept{true, ""};

JpegVerdict refuseJpeg(std::string reason) {
    return {true, std::move(reason)};
}

// DQT: tables of one precision/slot byte and 64 entries; SOIL reads 8-bit ones only.
JpegVerdict readJpegQuantTables(ByteReader& in, std::int64_t left, JpegTables& tables) {
    constexpr std::int64_t kTableBytes = 1 + 64;
    while (left > 0) {
        std::uint32_t precisionAndSlot = 0;
        if (!in.uintBE(1, precisionAndSlot) || (precisionAndSlot >> 4) != 0 ||
            precisionAndSlot >= kJpegTableSlots) {
            return kJpegAccept;
        }
        tables.quant[precisionAndSlot] = true;
        in.skip(kTableBytes - 1);
        left -= kTableBytes;
    }
    return kJpegContinue;
}

// DHT: tables of 16 code counts followed by their symbols. SOIL lists the
// codes of one table in an array of 257 without a bound, so counts adding
// up to more than 256 overwrite its stack.
JpegVerdict readJpegHuffmanTables(ByteReader& in, std::int64_t left, JpegTables& tables) {
    constexpr std::uint32_t kCodeLengths = 16;
    constexpr std::uint32_t kMaxSymbols = 256;
    while (left > 0) {
        std::uint32_t classAndSlot = 0;
        if (!in.uintBE(1, classAndSlot) || (classAndSlot >> 4) > 1 ||
            (classAndSlot & 15) >= kJpegTableSlots) {
            return kJpegAccept;
        }
        std::uint32_t symbols = 0;
        for (std::uint32_t i = 0; i < kCodeLengths; ++i) {
            std::uint32_t count = 0;
            in.uintBE(1, count);
            symbols += count;
        }
        if (symbols > kMaxSymbols) {
            return refuseJpeg("corrupt JPEG Huffman table");
        }
        tables.huffman[classAndSlot >> 4][classAndSlot & 15] = true;
        in.skip(symbols);
        left -= 1 + kCodeLengths + symbols;
    }
    return kJpegContinue;
}

// SOF: precision, height, width, then id, sampling and quantisation slot per component.
JpegVerdict readJpegFrame(ByteReader& in, int marker, JpegTables& tables) {
    std::uint32_t precision = 0;
    std::uint32_t height = 0;
    std::uint32_t width = 0;
    std::uint32_t components = 0;
    if (!in.uintBE(1, precision) || !in.uintBE(2, height) || !in.uintBE(2, width)) {
        return kJpegAccept;
    }
    const std::string size = sizeRejection(width, height);
    if (!size.empty()) {
        return refuseJpeg(size);
    }
    if (!in.uintBE(1, components) || components == 0 || components > kJpegMaxComponents) {
        return kJpegAccept;
    }
    tables.frame = marker;
    tables.components = components;
    for (std::uint32_t i = 0; i < components; ++i) {
        std::uint32_t sampling = 0;
        if (!in.uintBE(1, tables.componentId[i]) || !in.uintBE(1, sampling) ||
            !in.uintBE(1, tables.componentQuant[i]) ||
            tables.componentQuant[i] >= kJpegTableSlots) {
            return kJpegAccept;
        }
    }
    return kJpegContinue;
}

// Which tables a scan of the current frame reads. Sequential Huffman frames
// (the only ones SOIL decodes, and it always reads both tables) need a DC and
// an AC table for every component. A progressive scan codes either the DC
// coefficients (Ss = 0), whose refinement (Ah > 0) reads no table, or a band
// of AC coefficients (Ss > 0); its tables may be defined between scans.
// Arithmetic-coded frames read no Huffman table, lossless ones no AC table
// and no quantisation table.
struct JpegScanNeeds {
    bool quant = true;
    bool dc = true;
    bool ac = true;
};

bool isJpegProgressive(int frame) {
    return frame == 0xC2 || frame == 0xC6 || frame == 0xCA || frame == 0xCE;
}

bool isJpegLossless(int frame) {
    return frame == 0xC3 || frame == 0xC7 || frame == 0xCB || frame == 0xCF;
}

bool isJpegArithmetic(int frame) {
    return frame >= 0xC9;
}

// Reads the scan's spectral selection and approximation after its component
// list. False when the segment ends first.
bool readJpegScanNeeds(ByteReader& in, int frame, JpegScanNeeds& needs) {
    std::uint32_t spectralStart = 0;
    std::uint32_t spectralEnd = 0;
    std::uint32_t approximation = 0;
    if (!in.uintBE(1, spectralStart) || !in.uintBE(1, spectralEnd) ||
        !in.uintBE(1, approximation)) {
        return false;
    }
    needs.quant = !isJpegLossless(frame);
    const bool huffman = !isJpegArithmetic(frame);
    if (isJpegProgressive(frame)) {
        needs.dc = huffman && spectralStart == 0 && (approximation >> 4) == 0;
        needs.ac = huffman && spectralStart > 0;
    } else {
        needs.dc = huffman;
        needs.ac = huffman && !isJpegLossless(frame);
    }
    return true;
}

bool jpegScanTablesDefined(const JpegTables& tables, const JpegScanNeeds& needs,
                           std::uint32_t component, std::uint32_t slots) {
    return (!needs.quant || tables.quant[tables.componentQuant[component]]) &&
           (!needs.dc || tables.huffman[0][slots >> 4]) &&
           (!needs.ac || tables.huffman[1][slots & 15]);
}

// SOS: per component of the scan, its id and its DC and AC table slots. In a
// sequential Huffman frame each component is judged as it is read, since
// SOIL reads it; other frames are judged once the scan's spectral fields
// tell which tables it reads.
JpegVerdict readJpegScan(ByteReader& in, const JpegTables& tables) {
    const std::string undefined = "JPEG scan uses an undefined table";
    std::uint32_t count = 0;
    if (tables.components == 0 || !in.uintBE(1, count) || count == 0 || count > tables.components) {
        return kJpegAccept;
    }
    const bool sequential = tables.frame == 0xC0 || tables.frame == 0xC1;
    const JpegScanNeeds sequentialNeeds;
    std::array<std::uint32_t, kJpegMaxComponents> component{};
    std::array<std::uint32_t, kJpegMaxComponents> slots{};
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t id = 0;
        if (!in.uintBE(1, id) || !in.uintBE(1, slots[i]) || (slots[i] >> 4) >= kJpegTableSlots ||
            (slots[i] & 15) >= kJpegTableSlots) {
            return kJpegAccept;
        }
        std::uint32_t c = 0;
        while (c < tables.components && tables.componentId[c] != id) {
            ++c;
        }
        if (c == tables.components) {
            return kJpegAccept;
        }
        if (sequential && !jpegScanTablesDefined(tables, sequentialNeeds, c, slots[i])) {
            return refuseJpeg(undefined);
        }
        component[i] = c;
    }
    JpegScanNeeds needs;
    if (sequential || !readJpegScanNeeds(in, tables.frame, needs)) {
        return sequential ? kJpegContinue : kJpegAccept;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!jpegScanTablesDefined(tables, needs, component[i], slots[i])) {
            return refuseJpeg(undefined);
        }
    }
    return kJpegContinue;
}

std::string checkJpeg(ByteReader& in) {
    JpegTables tables;
    for (;;) {
        int marker = in.byte();
        while (marker >= 0 && marker != 0xFF) {
            marker = in.byte();
        }
        while (marker == 0xFF) {
            marker = in.byte();
        }
        if (marker < 0 || marker == kJpegEoi) {
            return "";
        }
        if (isJpegStandalone(marker)) {
            continue;
        }
        const std::uint64_t segmentStart = in.tell();
        std::uint32_t length = 0;
        if (!in.uintBE(2, length)) {
            return "truncated JPEG segment";
        }
        if (length < kMinSegmentLength) {
            return "corrupt JPEG segment length";
        }
        const std::int64_t payload = std::int64_t{length} - kMinSegmentLength;
        JpegVerdict verdict;
        if (marker == kJpegDqt) {
            verdict = readJpegQuantTables(in, payload, tables);
        } else if (marker == kJpegDht) {
            verdict = readJpegHuffmanTables(in, payload, tables);
        } else if (isJpegStartOfFrame(marker)) {
            verdict = readJpegFrame(in, marker, tables);
        } else if (marker == kJpegSos) {
            verdict = readJpegScan(in, tables);
        }
        if (verdict.stop) {
            return verdict.reason;
        }
        in.seek(segmentStart + length);
    }
}

// --- PNG -------------------------------------------------------------------
// Every chunk must lie inside the file: SOIL copies a chunk by its declared
// length, and grows its buffer for a near-4 GiB length until the size wraps.
// The compressed pixel data is inflated here with zlib and thrown away: SOIL's
// inflater, given a stream that stops short, keeps producing output from the
// zeros it reads past the end until memory runs out, and it never bounds the
// output by the image size.

constexpr std::array<unsigned char, 8> kPngSignature = {0x89, 'P',  'N',  'G',
                                                        '\r', '\n', 0x1A, '\n'};

// The most bytes an image's filtered rows can take: each row holds its pixels
// plus a filter byte, and interlacing splits the image into at most 2h + 7
// rows, each with a filter byte and at most one byte of padding.
std::uint64_t pngRawBound(std::uint32_t width, std::uint32_t height, std::uint32_t depth,
                          std::uint32_t colourType) {
    constexpr std::uint32_t kMaxChannels = 4;
    const std::uint32_t channels = colourType == 0 || colourType == 3 ? 1
                                   : colourType == 4                  ? 2
                                   : colourType == 2                  ? 3
                                                                      : kMaxChannels;
    const std::uint64_t rowBytes = (std::uint64_t{width} * channels * depth + 7) / 8;
    return std::uint64_t{height} * rowBytes + 2 * (2 * std::uint64_t{height} + 7);
}

// Inflates the concatenated IDAT data as it arrives, counting the output.
class PngInflater {
  public:
    PngInflater() { started_ = inflateInit(&stream_) == Z_OK; }
    ~PngInflater() { inflateEnd(&stream_); }
    PngInflater(const PngInflater&) = delete;
    PngInflater& operator=(const PngInflater&) = delete;

    bool ended() const { return ended_; }

    // False when the data is not a valid zlib stream or outgrows `limit`.
    bool feed(ByteReader& in, std::uint64_t length, std::uint64_t limit) {
        std::array<unsigned char, kWindowBytes> input{};
        std::array<unsigned char, kInflateBytes> output{};
        while (length > 0 && !ended_) {
            const std::size_t count =
                static_cast<std::size_t>(std::min<std::uint64_t>(length, input.size()));
            if (!started_ || !in.bytes(input.data(), count)) {
                return false;
            }
            length -= count;
            stream_.next_in = input.data();
            stream_.avail_in = static_cast<uInt>(count);
            do {
                stream_.next_out = output.data();
                stream_.avail_out = static_cast<uInt>(output.size());
                const int status = inflate(&stream_, Z_NO_FLUSH);
                if (status == Z_STREAM_END) {
                    ended_ = true;
                } else if (status != Z_OK && status != Z_BUF_ERROR) {
                    return false;
                }
                if (stream_.total_out > limit) {
                    return false;
                }
            } while (stream_.avail_out == 0 && !ended_);
        }
        return true;
    }

  private:
    z_stream stream_{};
    bool started_ = false;
    bool ended_ = false;
};

std::string checkPng(ByteReader& in) {
    // Length, type and CRC around each chunk's data.
    constexpr std::uint64_t kChunkOverhead = 12;
    constexpr std::uint32_t kIhdr = 0x49484452;
    constexpr std::uint32_t kIdat = 0x49444154;
    constexpr std::uint32_t kIend = 0x49454E44;
    constexpr std::uint32_t kIhdrLength = 13;
    in.seek(kPngSignature.size());
    PngInflater inflater;
    std::uint64_t rawBound = 0;
    bool sawData = false;
    while (in.remaining() > 0) {
        if (in.remaining() < kChunkOverhead) {
            return "truncated PNG chunk";
        }
        const std::uint64_t chunkStart = in.tell();
        std::uint32_t length = 0;
        std::uint32_t type = 0;
        in.uintBE(4, length);
        in.uintBE(4, type);
        if (length > in.remaining() - 4) {
            return "truncated PNG chunk";
        }
        if (type == kIend) {
            break;
        }
        if (type == kIhdr && length == kIhdrLength) {
            std::uint32_t width = 0;
            std::uint32_t height = 0;
            std::uint32_t depth = 0;
            std::uint32_t colourType = 0;
            in.uintBE(4, width);
            in.uintBE(4, height);
            in.uintBE(1, depth);
            in.uintBE(1, colourType);
            const std::string size = sizeRejection(width, height);
            if (!size.empty()) {
                return size;
            }
            rawBound = pngRawBound(width, height, depth, colourType);
        }
        if (type == kIdat) {
            sawData = true;
            if (!inflater.feed(in, length, rawBound)) {
                return "corrupt PNG image data";
            }
        }
        in.seek(chunkStart + kChunkOverhead + length);
    }
    if (sawData && !inflater.ended()) {
        return "truncated PNG image data";
    }
    return "";
}

// --- BMP -------------------------------------------------------------------

// Info header sizes a decoder reads: SOIL's (core, version 3, version 3 with
// alpha mask, version 4) and the second decoder's (those, version 3 with
// colour masks, OS/2 version 2, version 5). Either calls any other BMP unknown.
constexpr std::uint32_t kBmpCoreHeaderSize = 12;
constexpr std::array<std::uint32_t, 7> kBmpHeaderSizes = {
    kBmpCoreHeaderSize, 40, 52, 56, 64, 108, 124};

std::string checkBmp(ByteReader& in) {
    constexpr std::uint64_t kInfoHeaderOffset = 14;
    in.seek(kInfoHeaderOffset);
    std::uint32_t headerSize = 0;
    if (!in.uintLE(4, headerSize) || std::find(kBmpHeaderSizes.begin(), kBmpHeaderSizes.end(),
                                               headerSize) == kBmpHeaderSizes.end()) {
        return "";
    }
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    const int fieldBytes = headerSize == kBmpCoreHeaderSize ? 2 : 4;
    if (!in.uintLE(fieldBytes, width) || !in.uintLE(fieldBytes, height)) {
        return "truncated BMP header";
    }
    if (headerSize == kBmpCoreHeaderSize) {
        return sizeRejection(width, height);
    }
    // The height's sign gives the row order; SOIL keeps the magnitude.
    const std::int64_t rows = static_cast<std::int32_t>(height);
    return sizeRejection(static_cast<std::int32_t>(width), rows < 0 ? -rows : rows);
}

// --- PSD -------------------------------------------------------------------
// The three sections before the pixels are skipped by their declared lengths,
// which must stay inside the file. Run-length data is walked: SOIL trusts
// each run and writes a final overlong one past its buffer.

std::string checkPsdRuns(ByteReader& in, std::uint64_t pixelCount, std::uint32_t channels) {
    constexpr int kNoOp = 128;
    for (std::uint32_t channel = 0; channel < channels; ++channel) {
        std::uint64_t count = 0;
        while (count < pixelCount) {
            const int header = in.byte();
            if (header < 0) {
                // SOIL reads zeros past the end: one-byte literals, harmless.
                return "";
            }
            if (header == kNoOp) {
                continue;
            }
            // Below 128: a literal of header + 1 bytes; above: one byte repeated 257 - header
            // times.
            const std::uint64_t run = header < kNoOp ? static_cast<std::uint64_t>(header) + 1
                                                     : 257 - static_cast<std::uint64_t>(header);
            if (count + run > pixelCount) {
                return "corrupt PSD run-length data";
            }
            in.skip(header < kNoOp ? run : 1);
            count += run;
        }
    }
    return "";
}

std::string checkPsd(ByteReader& in) {
    constexpr std::uint64_t kChannelsOffset = 12;
    constexpr std::uint32_t kRle = 1;
    in.seek(kChannelsOffset);
    std::uint32_t channels = 0;
    std::uint32_t height = 0;
    std::uint32_t width = 0;
    if (!in.uintBE(2, channels) || !in.uintBE(4, height) || !in.uintBE(4, width)) {
        return "truncated PSD header";
    }
    // SOIL always decodes four channels but reports the file's count as the
    // image's: more than four makes its callers read past the pixels, none
    // leaves them without a pixel format.
    constexpr std::uint32_t kMaxChannels = 4;
    if (channels == 0 || channels > kMaxChannels) {
        return "unsupported PSD channel count: " + std::to_string(channels);
    }
    const std::string size = sizeRejection(width, height);
    if (!size.empty()) {
        return size;
    }
    // Depth and colour mode, checked by SOIL itself.
    in.skip(4);
    // Colour mode data, image resources, layer and mask information.
    for (int section = 0; section < 3; ++section) {
        std::uint32_t length = 0;
        if (!in.uintBE(4, length) || length > in.remaining()) {
            return "truncated PSD";
        }
        in.skip(length);
    }
    std::uint32_t compression = 0;
    if (!in.uintBE(2, compression) || compression != kRle) {
        return "";
    }
    // Byte count of every row of every channel, 16 bits each.
    in.skip(std::uint64_t{height} * channels * 2);
    return checkPsdRuns(in, std::uint64_t{width} * height, channels);
}

// --- DDS -------------------------------------------------------------------
// SOIL computes its buffer as width * height * 4 in 32 bits and then reads
// as many blocks as the header announces, mipmaps skipped one by one.

struct DdsHeader {
    std::uint32_t size, flags, height, width, pitch, depth, mipCount;
    std::uint32_t formatSize, formatFlags, fourCC;
    std::uint32_t caps1, caps2;
};

constexpr std::uint64_t kDdsHeaderBytes = 128;
constexpr std::uint32_t kDdsFormatAlpha = 0x1;
constexpr std::uint32_t kDdsFormatFourCC = 0x4;
constexpr std::uint32_t kDdsFormatRgb = 0x40;
constexpr std::uint32_t kDdsCapsComplex = 0x8;
constexpr std::uint32_t kDdsCapsMipmap = 0x400000;
constexpr std::uint32_t kDdsCaps2Cubemap = 0x200;
constexpr std::uint32_t kDdsCubeFaces = 6;
constexpr std::uint32_t kDdsHeaderSize = 124;

bool readDdsHeader(ByteReader& in, DdsHeader& h) {
    constexpr std::uint64_t kFormatOffset = 76;
    constexpr std::uint64_t kCapsOffset = 108;
    in.seek(4);
    if (!in.uintLE(4, h.size) || !in.uintLE(4, h.flags) || !in.uintLE(4, h.height) ||
        !in.uintLE(4, h.width) || !in.uintLE(4, h.pitch) || !in.uintLE(4, h.depth) ||
        !in.uintLE(4, h.mipCount)) {
        return false;
    }
    in.seek(kFormatOffset);
    if (!in.uintLE(4, h.formatSize) || !in.uintLE(4, h.formatFlags) || !in.uintLE(4, h.fourCC)) {
        return false;
    }
    in.seek(kCapsOffset);
    return in.uintLE(4, h.caps1) && in.uintLE(4, h.caps2);
}

// Mipmap levels of a full chain down to 1 x 1: 1 + floor(log2(largest side)).
std::uint32_t fullMipChain(std::uint32_t width, std::uint32_t height) {
    std::uint32_t side = width > height ? width : height;
    std::uint32_t levels = 1;
    while (side > 1) {
        side >>= 1;
        ++levels;
    }
    return levels;
}

std::string checkDds(ByteReader& in) {
    // SOIL copies the whole header before looking at it.
    DdsHeader h{};
    if (in.size() < kDdsHeaderBytes || !readDdsHeader(in, h)) {
        return "truncated DDS header";
    }
    if (h.size != kDdsHeaderSize) {
        return "";
    }
    // SOIL keeps cube faces stacked vertically in one image.
    const bool cubemap = (h.caps2 & kDdsCaps2Cubemap) != 0 && h.width == h.height;
    const std::uint32_t faces = cubemap ? kDdsCubeFaces : 1;
    const std::string size = sizeRejection(h.width, std::int64_t{h.height} * faces);
    if (!size.empty()) {
        return size;
    }
    const bool hasMipmaps = (h.caps1 & (kDdsCapsComplex | kDdsCapsMipmap)) != 0 && h.mipCount > 1;
    if (hasMipmaps && h.mipCount > fullMipChain(h.width, h.height)) {
        return "bad DDS mipmap count: " + std::to_string(h.mipCount);
    }
    const std::uint32_t levels = hasMipmaps ? h.mipCount : 1;
    // Bytes of one level: 4 x 4 blocks of blockBytes for DXT, else whole
    // pixels of pixelBytes (a 1 x 1 "block").
    std::uint64_t blockSide = 1;
    std::uint64_t blockBytes = 0;
    if ((h.formatFlags & kDdsFormatFourCC) != 0) {
        // SOIL takes the last FourCC character as the DXT number.
        const std::uint32_t family = h.fourCC >> 24;
        if (family < '1' || family > '5') {
            return "";
        }
        blockSide = 4;
        blockBytes = family == '1' ? 8 : 16;
    } else if ((h.formatFlags & kDdsFormatRgb) != 0) {
        // SOIL reads 3 bytes a pixel, 4 with alpha, whatever the bit count says.
        blockBytes = (h.formatFlags & kDdsFormatAlpha) != 0 ? 4 : 3;
    } else {
        return "";
    }
    std::uint64_t faceBytes = 0;
    for (std::uint32_t level = 0; level < levels; ++level) {
        const std::uint64_t w = std::max<std::uint64_t>(1, h.width >> level);
        const std::uint64_t hh = std::max<std::uint64_t>(1, h.height >> level);
        faceBytes +=
            ((w + blockSide - 1) / blockSide) * ((hh + blockSide - 1) / blockSide) * blockBytes;
    }
    in.seek(kDdsHeaderBytes);
    if (in.remaining() < faceBytes * faces) {
        return "truncated DDS data";
    }
    return "";
}

// --- Radiance HDR ----------------------------------------------------------
// SOIL turns any Radiance file it fails to read into a null image that it then
// converts anyway, so a Radiance file is let through only when SOIL will read
// it to the end: header, resolution line and every scanline.

constexpr char kHdrSignature[] = "#?RADIANCE\n";
// SOIL's header line buffer; longer lines are cut to this many characters.
constexpr std::size_t kHdrLineChars = 1023;
// Widths where SOIL reads flat RGBE pixels instead of run-length scanlines.
constexpr long kHdrMinRleWidth = 8;
constexpr long kHdrMaxRleWidth = 32768;
constexpr std::uint64_t kRgbeBytes = 4;

// One header line without its newline, as the C string SOIL makes of it: cut
// at a NUL byte, so a line starting with NUL ends the header. False at the
// end of the file.
bool readHdrLine(ByteReader& in, std::string& line) {
    line.clear();
    for (;;) {
        const int value = in.byte();
        if (value < 0) {
            return false;
        }
        if (value == '\n') {
            line.resize(std::strlen(line.c_str()));
            return true;
        }
        if (line.size() < kHdrLineChars) {
            line.push_back(static_cast<char>(value));
        }
    }
}

// "-Y <height> +X <width>" read the way SOIL reads it, with strtol.
bool parseHdrResolution(const std::string& line, long& height, long& width) {
    const char* text = line.c_str();
    if (std::strncmp(text, "-Y ", 3) != 0) {
        return false;
    }
    char* end = nullptr;
    height = std::strtol(text + 3, &end, 10);
    while (*end == ' ') {
        ++end;
    }
    if (std::strncmp(end, "+X ", 3) != 0) {
        return false;
    }
    width = std::strtol(end + 3, nullptr, 10);
    return true;
}

std::string checkHdrScanline(ByteReader& in, std::uint64_t width) {
    constexpr int kRunFlag = 128;
    for (int component = 0; component < 4; ++component) {
        std::uint64_t filled = 0;
        while (filled < width) {
            const int count = in.byte();
            if (count < 0) {
                return "truncated HDR data";
            }
            // A zero count never advances: SOIL would loop forever.
            if (count == 0) {
                return "corrupt HDR run-length data";
            }
            const bool isRun = count > kRunFlag;
            const std::uint64_t length =
                static_cast<std::uint64_t>(isRun ? count - kRunFlag : count);
            if (filled + length > width) {
                return "corrupt HDR run-length data";
            }
            const std::uint64_t dataBytes = isRun ? 1 : length;
            if (in.remaining() < dataBytes) {
                return "truncated HDR data";
            }
            in.skip(dataBytes);
            filled += length;
        }
    }
    return "";
}

std::string checkHdr(ByteReader& in) {
    const std::string unsupported = "unsupported HDR header";
    in.seek(sizeof kHdrSignature - 1);
    std::string line;
    bool rgbe = false;
    for (;;) {
        if (!readHdrLine(in, line)) {
            return unsupported;
        }
        if (line.empty()) {
            break;
        }
        rgbe = rgbe || line == "FORMAT=32-bit_rle_rgbe";
    }
    long height = 0;
    long width = 0;
    if (!rgbe || !readHdrLine(in, line) || !parseHdrResolution(line, height, width)) {
        return unsupported;
    }
    const std::string size = sizeRejection(width, height);
    if (!size.empty()) {
        return size;
    }
    const auto w = static_cast<std::uint64_t>(width);
    const auto h = static_cast<std::uint64_t>(height);
    const std::uint64_t flatBytes = w * h * kRgbeBytes;
    if (width < kHdrMinRleWidth || width >= kHdrMaxRleWidth) {
        return in.remaining() < flatBytes ? "truncated HDR data" : "";
    }
    for (std::uint64_t row = 0; row < h; ++row) {
        std::array<unsigned char, 4> start{};
        if (!in.bytes(start.data(), start.size())) {
            return "truncated HDR data";
        }
        if (start[0] != 2 || start[1] != 2 || (start[2] & 0x80) != 0) {
            // Not a run-length scanline: SOIL reads the whole image as flat
            // pixels from here, this one first.
            return in.remaining() + kRgbeBytes < flatBytes ? "truncated HDR data" : "";
        }
        if ((std::uint64_t{start[2]} << 8 | start[3]) != w) {
            return "corrupt HDR scanline length";
        }
        const std::string scanline = checkHdrScanline(in, w);
        if (!scanline.empty()) {
            return scanline;
        }
    }
    return "";
}

// --- TGA -------------------------------------------------------------------
// TGA has no signature; SOIL tries it last, on any data whose header fields
// are plausible, as tested here.

struct TgaHeader {
    std::uint32_t idLength, colourMapType, imageType;
    std::uint32_t paletteStart, paletteLength, paletteBits;
    std::uint32_t width, height, pixelBits;
};

constexpr std::uint64_t kTgaHeaderBytes = 18;
constexpr std::uint32_t kTgaRleFlag = 8;

bool readTgaHeader(ByteReader& in, TgaHeader& h) {
    std::uint32_t origin = 0;
    in.seek(0);
    return in.uintLE(1, h.idLength) && in.uintLE(1, h.colourMapType) && in.uintLE(1, h.imageType) &&
           in.uintLE(2, h.paletteStart) && in.uintLE(2, h.paletteLength) &&
           in.uintLE(1, h.paletteBits) && in.uintLE(4, origin) && in.uintLE(2, h.width) &&
           in.uintLE(2, h.height) && in.uintLE(1, h.pixelBits);
}

bool isTgaPixelBits(std::uint32_t bits) {
    return bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

bool looksLikeTga(const TgaHeader& h) {
    const std::uint32_t type = h.imageType & ~kTgaRleFlag;
    return h.colourMapType <= 1 && type >= 1 && type <= 3 && h.imageType <= 11 && h.width >= 1 &&
           h.height >= 1 && isTgaPixelBits(h.pixelBits);
}

std::string checkTga(ByteReader& in, const TgaHeader& h) {
    const std::string size = sizeRejection(h.width, h.height);
    if (!size.empty()) {
        return size;
    }
    // SOIL reads every pixel as a palette index whenever a colour map is
    // present, whatever the image type says.
    if (h.colourMapType == 0) {
        return "";
    }
    // SOIL copies each palette entry into a 4-byte pixel, takes an index into
    // an empty palette as index 0, and reports entry bits / 8 channels.
    if (h.paletteLength == 0 || (h.paletteBits != 15 && !isTgaPixelBits(h.paletteBits))) {
        return "unsupported TGA palette";
    }
    const std::uint64_t paletteBytes = std::uint64_t{h.paletteLength} * h.paletteBits / 8;
    in.seek(kTgaHeaderBytes + h.idLength + h.paletteStart);
    if (in.remaining() < paletteBytes) {
        return "truncated TGA palette";
    }
    return "";
}

// --- Dispatch --------------------------------------------------------------

bool startsWith(ByteReader& in, const unsigned char* prefix, std::size_t length) {
    in.seek(0);
    for (std::size_t i = 0; i < length; ++i) {
        if (in.byte() != prefix[i]) {
            return false;
        }
    }
    return true;
}

bool startsWith(ByteReader& in, const char* prefix) {
    return startsWith(in, reinterpret_cast<const unsigned char*>(prefix), std::strlen(prefix));
}

// SOIL's JPEG test: 0xFF, any further 0xFF fill bytes, then SOI.
bool isJpeg(ByteReader& in) {
    in.seek(0);
    int value = in.byte();
    if (value != 0xFF) {
        return false;
    }
    while (value == 0xFF) {
        value = in.byte();
    }
    return value == kJpegSoi;
}

// Tried in SOIL's order; the signatures exclude one another and all exclude
// TGA, whose second header byte is 0 or 1.
std::string checkImage(ByteReader& in) {
    if (isJpeg(in)) {
        return checkJpeg(in);
    }
    if (startsWith(in, kPngSignature.data(), kPngSignature.size())) {
        return checkPng(in);
    }
    if (startsWith(in, "BM")) {
        return checkBmp(in);
    }
    if (startsWith(in, "8BPS")) {
        return checkPsd(in);
    }
    if (startsWith(in, "DDS ")) {
        return checkDds(in);
    }
    if (startsWith(in, kHdrSignature)) {
        return checkHdr(in);
    }
    TgaHeader tga{};
    if (readTgaHeader(in, tga) && looksLikeTga(tga)) {
        return checkTga(in, tga);
    }
    return "";
}

} // namespace

std::string imageDataRejection(const unsigned char* data, std::size_t size) {
    if (data == nullptr || size == 0) {
        return "";
    }
    ByteReader in(data, size);
    return checkImage(in);
}

std::string imageFileRejection(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || S_ISDIR(status.st_mode)) {
        return "";
    }
    if (!S_ISREG(status.st_mode)) {
        return "not a regular file";
    }
    std::ifstream file(path, std::ios::binary);
    if (!file || status.st_size <= 0) {
        return "";
    }
    ByteReader in(&file, static_cast<std::uint64_t>(status.st_size));
    return checkImage(in);
}
