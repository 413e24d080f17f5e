// JPEG. The check walks every marker up to the end of image, entropy-coded data
// included: SOIL skips a segment by its length minus two, so a length below 2
// steps backwards and loops forever, wherever that segment sits. The tables are
// followed too: SOIL keeps them in an uninitialised structure, so a scan that
// uses a table no DQT or DHT defined decodes with stack garbage as indices.
// The size of every frame is judged, in files SOIL refuses as well, since the
// second decoder (libjpeg) reads 16-bit tables, extended, progressive and
// arithmetic-coded frames and four-component colour.

#include "images/format_checks.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>

namespace images {

namespace {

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

// What the segments so far have defined. A field SOIL itself refuses (a
// 16-bit quantisation table, a table slot above 3, a fifth component) ends
// the judging of tables, which only SOIL's decoder trusts, but not the walk:
// the second decoder reads many of those files, so every frame's size is
// still judged.
struct JpegTables {
    bool soilRefuses = false;
    std::array<bool, kJpegTableSlots> quant{};
    std::array<std::array<bool, kJpegTableSlots>, 2> huffman{};
    // The start-of-frame marker: it says which tables a scan reads.
    int frame = 0;
    std::uint32_t components = 0;
    std::array<std::uint32_t, kJpegMaxComponents> componentId{};
    std::array<std::uint32_t, kJpegMaxComponents> componentQuant{};
    // Horizontal factor in the high nibble, vertical in the low.
    std::array<std::uint32_t, kJpegMaxComponents> componentSampling{};
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The result of one segment: carry on, stop with no objection, or refuse.
struct JpegVerdict {
    bool stop = false;
    std::string reason;
};

const JpegVerdict kJpegContinue{};

// SOIL stops at the field just read: its tables no longer matter.
JpegVerdict leaveToOtherDecoders(JpegTables& tables) {
    tables.soilRefuses = true;
    return kJpegContinue;
}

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
            return leaveToOtherDecoders(tables);
        }
        tables.quant[precisionAndSlot] = true;
        in.skip(kTableBytes - 1);
        left -= kTableBytes;
    }
    return kJpegContinue;
}

// DHT: tables of 16 code counts followed by their symbols. SOIL lists the
// codes of one table in an array of 257 without a bound, so counts adding
// up to more than 256 overwrite its stack. A DC table's symbols are the bit
// counts of differences, 0 to 15 (libjpeg refuses more); SOIL looks a larger
// one up past the end of its table of masks.
JpegVerdict readJpegHuffmanTables(ByteReader& in, std::int64_t left, JpegTables& tables) {
    constexpr std::uint32_t kCodeLengths = 16;
    constexpr std::uint32_t kMaxSymbols = 256;
    constexpr std::uint32_t kMaxDcBits = 15;
    while (left > 0) {
        std::uint32_t classAndSlot = 0;
        if (!in.uintBE(1, classAndSlot) || (classAndSlot >> 4) > 1 ||
            (classAndSlot & 15) >= kJpegTableSlots) {
            return leaveToOtherDecoders(tables);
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
        const bool dc = (classAndSlot >> 4) == 0;
        for (std::uint32_t i = 0; i < symbols; ++i) {
            std::uint32_t symbol = 0;
            in.uintBE(1, symbol);
            if (dc && symbol > kMaxDcBits) {
                return refuseJpeg("corrupt JPEG Huffman table");
            }
        }
        tables.huffman[classAndSlot >> 4][classAndSlot & 15] = true;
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
        return leaveToOtherDecoders(tables);
    }
    const std::string size = sizeRejection(width, height);
    if (!size.empty()) {
        return refuseJpeg(size);
    }
    if (!in.uintBE(1, components) || components == 0 || components > kJpegMaxComponents) {
        return leaveToOtherDecoders(tables);
    }
    tables.frame = marker;
    tables.components = components;
    tables.width = width;
    tables.height = height;
    tables.componentSampling = {};
    for (std::uint32_t i = 0; i < components; ++i) {
        if (!in.uintBE(1, tables.componentId[i]) || !in.uintBE(1, tables.componentSampling[i]) ||
            !in.uintBE(1, tables.componentQuant[i]) ||
            tables.componentQuant[i] >= kJpegTableSlots) {
            return leaveToOtherDecoders(tables);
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
JpegVerdict readJpegScan(ByteReader& in, JpegTables& tables) {
    const std::string undefined = "JPEG scan uses an undefined table";
    std::uint32_t count = 0;
    if (tables.soilRefuses) {
        return kJpegContinue;
    }
    if (tables.components == 0 || !in.uintBE(1, count) || count == 0 || count > tables.components) {
        return leaveToOtherDecoders(tables);
    }
    const bool sequential = tables.frame == 0xC0 || tables.frame == 0xC1;
    const JpegScanNeeds sequentialNeeds;
    std::array<std::uint32_t, kJpegMaxComponents> component{};
    std::array<std::uint32_t, kJpegMaxComponents> slots{};
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t id = 0;
        if (!in.uintBE(1, id) || !in.uintBE(1, slots[i]) || (slots[i] >> 4) >= kJpegTableSlots ||
            (slots[i] & 15) >= kJpegTableSlots) {
            return leaveToOtherDecoders(tables);
        }
        std::uint32_t c = 0;
        while (c < tables.components && tables.componentId[c] != id) {
            ++c;
        }
        if (c == tables.components) {
            return leaveToOtherDecoders(tables);
        }
        if (sequential && !jpegScanTablesDefined(tables, sequentialNeeds, c, slots[i])) {
            return refuseJpeg(undefined);
        }
        component[i] = c;
    }
    JpegScanNeeds needs;
    if (sequential) {
        return kJpegContinue;
    }
    if (!readJpegScanNeeds(in, tables.frame, needs)) {
        return leaveToOtherDecoders(tables);
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!jpegScanTablesDefined(tables, needs, component[i], slots[i])) {
            return refuseJpeg(undefined);
        }
    }
    return kJpegContinue;
}

// The fewest bits of entropy-coded data that code every sample of the frame
// at least once. A Huffman code is at least 1 bit long: a sequential frame
// codes each 8 x 8 block of each component with a DC difference and at least
// an end-of-block code (2 bits); a progressive one at least the DC
// difference of each block in its first scan, since one code can end the AC
// bands of many blocks; a lossless one each sample. Arithmetic coding can
// take less than a bit for a likely decision, and hierarchical frames refine
// one another: no bound for those.
std::uint64_t leastJpegScanBits(const JpegTables& tables) {
    constexpr std::uint64_t kBlockSide = 8;
    const bool sequential = tables.frame == 0xC0 || tables.frame == 0xC1;
    const bool progressive = tables.frame == 0xC2;
    const bool lossless = tables.frame == 0xC3;
    if (!sequential && !progressive && !lossless) {
        return 0;
    }
    std::uint64_t maxH = 1;
    std::uint64_t maxV = 1;
    for (std::uint32_t i = 0; i < tables.components; ++i) {
        maxH = std::max<std::uint64_t>(maxH, tables.componentSampling[i] >> 4);
        maxV = std::max<std::uint64_t>(maxV, tables.componentSampling[i] & 15);
    }
    std::uint64_t bits = 0;
    for (std::uint32_t i = 0; i < tables.components; ++i) {
        // A component's own size: the image's scaled by its sampling factors.
        const std::uint64_t w =
            (tables.width * std::uint64_t{tables.componentSampling[i] >> 4} + maxH - 1) / maxH;
        const std::uint64_t h =
            (tables.height * std::uint64_t{tables.componentSampling[i] & 15} + maxV - 1) / maxV;
        const std::uint64_t blocks =
            ((w + kBlockSide - 1) / kBlockSide) * ((h + kBlockSide - 1) / kBlockSide);
        bits += lossless ? w * h : blocks * (sequential ? 2 : 1);
    }
    return bits;
}

} // namespace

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

std::string checkJpeg(ByteReader& in) {
    JpegTables tables;
    // Bytes of entropy-coded data after the scan headers, a stuffed 0xFF 0x00
    // counted as the one byte it stands for.
    std::uint64_t scanBytes = 0;
    bool inScan = false;
    for (;;) {
        const std::uint64_t passed = in.skipTo(0xFF);
        scanBytes += inScan ? passed : 0;
        int marker = in.byte();
        while (marker == 0xFF) {
            marker = in.byte();
        }
        if (marker < 0 || marker == kJpegEoi) {
            break;
        }
        if (isJpegStandalone(marker)) {
            scanBytes += inScan && marker == 0x00 ? 1 : 0;
            continue;
        }
        inScan = marker == kJpegSos;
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
    // The scans must be there: their decoders fill missing data with zeros
    // and take as long over an image of nothing as over a photograph.
    if (tables.frame != 0 && (scanBytes == 0 || scanBytes < (leastJpegScanBits(tables) + 7) / 8)) {
        return truncatedText(in, "JPEG", tables.width, tables.height);
    }
    return "";
}

} // namespace images
