#include "images/fallback_decoder.h"

#include "images/format_checks.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>

namespace {

// Bytes handed to the decoder at a time, and the most read ahead of it.
constexpr std::size_t kFeedBytes = 65536;

// Enough of the start of a file to tell its format and read a BMP's headers.
constexpr std::size_t kHeadBytes = 64;

// The GdkPixbuf loader type for the data's signature, or nullptr: PNG and BMP
// as the image check tells them, a BMP only with an info header the decoder
// reads.
const char* loaderType(const unsigned char* head, std::size_t size) {
    constexpr std::array<unsigned char, 3> kJpegStart = {0xFF, 0xD8, 0xFF};
    images::ByteReader in(head, size);
    if (images::startsWith(in, kJpegStart.data(), kJpegStart.size())) {
        return "jpeg";
    }
    if (images::isPng(in)) {
        return "png";
    }
    if (images::isBmp(in)) {
        std::uint32_t headerSize = 0;
        in.seek(images::kBmpInfoHeaderOffset);
        if (in.uintLE(4, headerSize) && images::isKnownBmpHeaderSize(headerSize)) {
            return "bmp";
        }
    }
    return nullptr;
}

// What the BMP decoder would trust in the headers: it sizes its colour
// table by the count the header declares (a 264-byte file found by the
// fuzzer asked for 4 GiB) and skips to the pixel offset by buffering. Both
// must lie inside the file. An uncompressed BMP (plain or with colour masks)
// must also hold every row it declares: the decoder fills the rows of a
// file cut short with whatever its buffer held. Run-length data has no such
// size; rows it leaves out stay transparent. The sides are judged first, as
// the image check does. "" when the file may be decoded.
std::string bmpRejection(const unsigned char* head, std::size_t headSize, std::uint64_t total) {
    constexpr std::uint64_t kPixelOffsetAt = 10;
    constexpr std::uint64_t kInfo = images::kBmpInfoHeaderOffset + 4;
    constexpr std::uint32_t kPlain = 0;
    constexpr std::uint32_t kColourMasks = 3;
    constexpr std::uint32_t kAlphaMasks = 6;
    constexpr std::uint64_t kPaletteEntryBytes = 4;
    const std::string truncated = "truncated BMP data";
    images::ByteReader in(head, headSize);
    // The little-endian field of `count` bytes at `offset`, 0 past the head.
    const auto field = [&in](std::uint64_t offset, int count) {
        std::uint32_t value = 0;
        in.seek(offset);
        in.uintLE(count, value);
        return value;
    };
    const bool core = field(images::kBmpInfoHeaderOffset, 4) == images::kBmpCoreHeaderSize;
    // Through the colour count of a version 3 header.
    const std::uint64_t fields = images::kBmpInfoHeaderOffset + (core ? 12 : 36);
    if (headSize < fields) {
        return total < fields ? truncated : "";
    }
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::uint32_t bits = 0;
    std::uint32_t compression = kPlain;
    if (core) {
        width = field(kInfo, 2);
        height = field(kInfo + 2, 2);
        bits = field(kInfo + 6, 2);
        std::string size = images::sizeRejection(static_cast<std::int64_t>(width),
                                                 static_cast<std::int64_t>(height));
        if (!size.empty()) {
            return size;
        }
    } else {
        const auto signedWidth = static_cast<std::int32_t>(field(kInfo, 4));
        const auto signedHeight = static_cast<std::int32_t>(field(kInfo + 4, 4));
        // The height's sign gives the row order.
        const std::int64_t rows = std::abs(std::int64_t{signedHeight});
        std::string size = images::sizeRejection(signedWidth, rows);
        if (!size.empty()) {
            return size;
        }
        width = static_cast<std::uint64_t>(signedWidth);
        height = static_cast<std::uint64_t>(rows);
        bits = field(kInfo + 10, 2);
        compression = field(kInfo + 12, 4);
        const std::uint64_t colours = field(kInfo + 28, 4);
        if (colours * kPaletteEntryBytes > total) {
            return "corrupt BMP colour table";
        }
    }
    const std::uint64_t pixelOffset = field(kPixelOffsetAt, 4);
    if (pixelOffset > total) {
        return truncated;
    }
    if (compression != kPlain && compression != kColourMasks && compression != kAlphaMasks) {
        return "";
    }
    // Rows are padded to whole 32-bit words.
    const std::uint64_t rowBytes = (width * bits + 31) / 32 * 4;
    return total < pixelOffset + rowBytes * height ? truncated : "";
}

// Follows the markers of a JPEG stream as it is fed, the way libjpeg reads
// them: segments are skipped by their length, entropy-coded data after a scan
// header up to the next marker that is neither a stuffed zero nor a restart.
// A stream that stops before its end-of-image marker was cut short; bytes
// after that marker (cameras and editors leave some) are not part of it.
class JpegEndTracker {
  public:
    // How many of the bytes belong to the stream: all of them, or those up to
    // and including the end-of-image marker.
    std::size_t feed(const unsigned char* data, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) {
            if (state_ == State::Ended) {
                return i;
            }
            step(data[i]);
        }
        return size;
    }
    bool reachedEnd() const { return state_ == State::Ended; }

  private:
    enum class State { Marker, Code, LengthHigh, LengthLow, Payload, Entropy, EntropyFill, Ended };
    static constexpr unsigned char kFill = 0xFF;
    static constexpr unsigned char kStuffedZero = 0x00;
    static constexpr unsigned char kEndOfImage = 0xD9;
    static constexpr unsigned char kStartOfScan = 0xDA;
    // The two length bytes count themselves.
    static constexpr std::uint32_t kLengthBytes = 2;

    static bool isRestart(unsigned char code) { return code >= 0xD0 && code <= 0xD7; }
    // Markers with no length: stuffed zero, TEM, restarts, start of image.
    static bool isStandalone(unsigned char code) {
        return code == kStuffedZero || code == 0x01 || isRestart(code) || code == 0xD8;
    }

    void step(unsigned char byte) {
        switch (state_) {
        case State::Marker:
            // Bytes between segments are skipped, as libjpeg does (with a warning).
            if (byte == kFill) {
                state_ = State::Code;
            }
            break;
        case State::Code:
            startMarker(byte);
            break;
        case State::LengthHigh:
            remaining_ = std::uint32_t{byte} << 8;
            state_ = State::LengthLow;
            break;
        case State::LengthLow:
            remaining_ |= byte;
            remaining_ = remaining_ > kLengthBytes ? remaining_ - kLengthBytes : 0;
            state_ = remaining_ > 0 ? State::Payload : afterSegment();
            break;
        case State::Payload:
            if (--remaining_ == 0) {
                state_ = afterSegment();
            }
            break;
        case State::Entropy:
            if (byte == kFill) {
                state_ = State::EntropyFill;
            }
            break;
        case State::EntropyFill:
            if (byte == kStuffedZero || isRestart(byte)) {
                state_ = State::Entropy;
            } else {
                startMarker(byte);
            }
            break;
        case State::Ended:
            break;
        }
    }

    void startMarker(unsigned char code) {
        if (code == kFill) {
            return;
        }
        if (code == kEndOfImage) {
            state_ = State::Ended;
        } else if (isStandalone(code)) {
            state_ = State::Marker;
        } else {
            scanHeader_ = code == kStartOfScan;
            state_ = State::LengthHigh;
        }
    }

    State afterSegment() const { return scanHeader_ ? State::Entropy : State::Marker; }

    State state_ = State::Marker;
    std::uint32_t remaining_ = 0;
    bool scanHeader_ = false;
};

// The loader announces the image's size before it allocates any pixels; an
// image past the limits is stopped there. A size of 0 x 0 makes each of the
// JPEG, PNG and BMP loaders fail at once.
void refuseLargeImage(GdkPixbufLoader* loader, gint width, gint height, gpointer reason) {
    std::string& text = *static_cast<std::string*>(reason);
    text = images::sizeRejection(width, height);
    if (!text.empty()) {
        gdk_pixbuf_loader_set_size(loader, 0, 0);
    }
}

// GLib's text on one line.
std::string errorText(GError* error, const char* fallback) {
    std::string text = error != nullptr && error->message != nullptr ? error->message : fallback;
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

// Takes the pixbuf's own pixels, with no second image: rows padded to the
// row stride are packed in place, each moved toward the start of the buffer
// after the rows above it, so that no row is overwritten before it moves.
void takePixels(GdkPixbuf* pixbuf, FallbackImage& image) {
    image.width = gdk_pixbuf_get_width(pixbuf);
    image.height = gdk_pixbuf_get_height(pixbuf);
    image.channels = gdk_pixbuf_get_n_channels(pixbuf);
    const auto rowBytes =
        static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.channels);
    const auto stride = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(pixbuf));
    // A loader's pixbuf owns writable pixels, so this makes no copy.
    unsigned char* rows = gdk_pixbuf_get_pixels(pixbuf);
    if (stride != rowBytes) {
        for (std::size_t row = 1; row < static_cast<std::size_t>(image.height); ++row) {
            std::memmove(rows + row * rowBytes, rows + row * stride, rowBytes);
        }
    }
    const std::shared_ptr<const void> owner(g_object_ref(pixbuf), g_object_unref);
    image.pixels = PixelBytes(rows, rowBytes * static_cast<std::size_t>(image.height), owner);
}

// Reads up to `capacity` bytes into `out`; returns how many (0 at the end).
using ReadMore = std::function<std::size_t(unsigned char* out, std::size_t capacity)>;

// Decodes a stream of `total` bytes that starts with `first` (at least the
// head, or the whole stream when shorter) and continues through `more`.
FallbackImage decodeStream(const unsigned char* first, std::size_t firstSize, std::uint64_t total,
                           const ReadMore& more) {
    FallbackFeed feed(first, firstSize, total);
    std::vector<unsigned char> buffer;
    const unsigned char* chunk = first;
    std::size_t chunkSize = firstSize;
    while (chunkSize > 0 && feed.wantsMore()) {
        feed.write(chunk, chunkSize);
        if (!feed.wantsMore()) {
            break;
        }
        if (buffer.empty()) {
            buffer.resize(kFeedBytes);
        }
        chunkSize = more(buffer.data(), buffer.size());
        chunk = buffer.data();
    }
    return feed.finish();
}

} // namespace

struct FallbackFeed::State {
    FallbackImage image;
    GdkPixbufLoader* loader = nullptr;
    std::string sizeReason;
    bool jpeg = false;
    JpegEndTracker end;
    bool written = true;
    GError* error = nullptr;

    ~State() {
        if (loader != nullptr) {
            // The loader must be closed before it is released, even after a failed write.
            gdk_pixbuf_loader_close(loader, nullptr);
            g_object_unref(loader);
        }
        g_clear_error(&error);
    }
};

FallbackFeed::FallbackFeed(const unsigned char* head, std::size_t headSize, std::uint64_t total)
    : state_(std::make_unique<State>()) {
    FallbackImage& image = state_->image;
    const char* type = loaderType(head, headSize);
    if (type == nullptr) {
        return;
    }
    image.attempted = true;
    state_->jpeg = std::strcmp(type, "jpeg") == 0;
    if (std::strcmp(type, "bmp") == 0) {
        image.reason = bmpRejection(head, headSize, total);
        if (!image.reason.empty()) {
            return;
        }
    }
    state_->loader = gdk_pixbuf_loader_new_with_type(type, &state_->error);
    if (state_->loader == nullptr) {
        image.reason = errorText(state_->error, "image decoder unavailable");
        return;
    }
    g_signal_connect(state_->loader, "size-prepared", G_CALLBACK(refuseLargeImage),
                     &state_->sizeReason);
}

FallbackFeed::~FallbackFeed() = default;

bool FallbackFeed::wantsMore() const {
    return state_->loader != nullptr && state_->written &&
           !(state_->jpeg && state_->end.reachedEnd());
}

void FallbackFeed::write(const unsigned char* data, std::size_t size) {
    State& s = *state_;
    if (!wantsMore() || size == 0) {
        return;
    }
    // A JPEG's bytes after its end are not handed to the decoder.
    const std::size_t used = s.jpeg ? s.end.feed(data, size) : size;
    s.written = gdk_pixbuf_loader_write(s.loader, data, used, &s.error) != FALSE;
}

FallbackImage FallbackFeed::finish() {
    State& s = *state_;
    FallbackImage& image = s.image;
    if (s.loader == nullptr) {
        return std::move(image);
    }
    const bool closed = gdk_pixbuf_loader_close(s.loader, s.written ? &s.error : nullptr) != FALSE;
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(s.loader);
    if (!s.sizeReason.empty()) {
        image.reason = s.sizeReason;
    } else if (s.jpeg && !s.end.reachedEnd()) {
        // The decoder shows what arrived of a JPEG cut short (grey below it,
        // or the blur of the first progressive scans), or fails with words
        // about its own state.
        image.reason = "truncated JPEG data";
    } else if (!s.written || !closed || pixbuf == nullptr) {
        image.reason = errorText(s.error, "image could not be decoded");
    } else if (const std::string size =
                   decodedSizeRejection(gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf),
                                        gdk_pixbuf_get_n_channels(pixbuf));
               !size.empty()) {
        image.reason = size;
    } else if (gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 ||
               gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB) {
        image.reason = "unsupported decoded pixel format";
    } else {
        takePixels(pixbuf, image);
    }
    g_object_unref(s.loader);
    s.loader = nullptr;
    return std::move(image);
}

FallbackImage decodeFallbackFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) {
        return {};
    }
    const std::streamoff length = file.tellg();
    if (length <= 0) {
        return {};
    }
    file.seekg(0);
    std::array<unsigned char, kHeadBytes> head{};
    file.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    const auto headSize = static_cast<std::size_t>(file.gcount());
    return decodeStream(head.data(), headSize, static_cast<std::uint64_t>(length),
                        [&file](unsigned char* out, std::size_t capacity) {
                            file.read(reinterpret_cast<char*>(out),
                                      static_cast<std::streamsize>(capacity));
                            return static_cast<std::size_t>(file.gcount());
                        });
}

FallbackImage decodeFallbackData(const unsigned char* data, std::size_t size,
                                 const std::function<void(std::size_t offset)>& readUpTo) {
    if (data == nullptr || size == 0) {
        return {};
    }
    // The first block is read in place; each further one is copied into the
    // feed buffer, so that every byte before its end has been read for good.
    std::size_t fed = std::min(size, kFeedBytes);
    return decodeStream(data, fed, size, [&](unsigned char* out, std::size_t capacity) {
        const std::size_t count = std::min(capacity, size - fed);
        std::memcpy(out, data + fed, count);
        fed += count;
        if (readUpTo) {
            readUpTo(fed);
        }
        return count;
    });
}
