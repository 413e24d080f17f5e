#include "render/texture_load.h"

#include <SOIL/SOIL.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <functional>
#include <istream>
#include <memory>
#include <thread>

#include "images/dds_decoder.h"
#include "images/fallback_decoder.h"
#include "images/image_check.h"
#include "images/image_file.h"
#include "images/png_decoder.h"
#include "images/psd_decoder.h"
#include "images/radiance_decoder.h"
#include "images/tga_decoder.h"
#include "record/session_hash.h"

namespace {

// SOIL keeps the reason of its last failure in a global that a failure
// without a reason of its own leaves as it was (some JPEGs it cannot read
// fail so). Opening the empty path fails with a known text, which stands for
// "no reason" after a decode of bytes in memory, which opens no file.
constexpr const char* kSoilOpenFailure = "Unable to open file";
constexpr const char* kSoilGaveNoReason = "SOIL could not decode the image";

std::string soilFailure() {
    const char* reason = SOIL_last_result();
    return reason != nullptr && std::strcmp(reason, kSoilOpenFailure) != 0 ? reason
                                                                           : kSoilGaveNoReason;
}

struct SoilImageFree {
    void operator()(unsigned char* pixels) const { SOIL_free_image_data(pixels); }
};

// The file's hash into `hash`, taken on a thread of its own while the bytes
// are decoded (FNV-1a goes a byte at a time); joined before the bytes go.
class ContentHash {
  public:
    ContentHash(const FileBytes& bytes, std::uint64_t& hash)
        : thread_([&bytes, &hash] { hash = hashBytes(bytes.data(), bytes.size()); }) {}
    ~ContentHash() { join(); }
    ContentHash(const ContentHash&) = delete;
    ContentHash& operator=(const ContentHash&) = delete;

    void join() {
        if (thread_.joinable()) {
            thread_.join();
        }
    }

  private:
    std::thread thread_;
};

// Prepares the decoded pixels into the work; an exception of a stage other
// than a cancel fails the load with its text.
void preparePixels(const unsigned char* pixels, int width, int height, int channels,
                   TextureLoadWork& work, const std::function<void()>& pixelsRead) {
    try {
        work.texture = prepareTexture(pixels, width, height, channels, work.caps,
                                      TextureWorkers::shared(), &work.cancel, pixelsRead);
    } catch (const TextureLoadCancelled&) {
        throw;
    } catch (const std::exception& error) {
        work.failure = std::string("The texture could not be made: ") + error.what();
    }
}

// SOIL's decode of the bytes, prepared; false when SOIL gave no image, with
// its reason in the work's failure. The bytes are let go of once decoded,
// SOIL's image once prepareTexture reads it no more.
bool prepareSoilImage(const FileBytes& bytes, TextureLoadWork& work,
                      const std::function<void()>& bytesRead) {
    // A buffer of no bytes still needs an address.
    static const unsigned char kNothing = 0;
    int width = 0, height = 0, channels = 0;
    SOIL_load_image("", &width, &height, &channels, SOIL_LOAD_AUTO);
    std::unique_ptr<unsigned char, SoilImageFree> pixels(SOIL_load_image_from_memory(
        bytes.empty() ? &kNothing : bytes.data(), static_cast<int>(bytes.size()), &width, &height,
        &channels, SOIL_LOAD_AUTO));
    if (!pixels) {
        work.failure = soilFailure();
        return false;
    }
    // An image of no texels is a failure of SOIL's, like a null result.
    if (width <= 0 || height <= 0 || channels < 1 || channels > 4) {
        work.failure = kSoilGaveNoReason;
        return false;
    }
    bytesRead();
    preparePixels(pixels.get(), width, height, channels, work, [&pixels] { pixels.reset(); });
    return true;
}

// What a decoder of ours made of the file, or why it could not. Pixels past
// the size limits are never uploaded, whichever decoder made them; the image
// is let go of as soon as prepareTexture reads it no more.
void prepareDecoded(FallbackImage& image, TextureLoadWork& work,
                    const std::function<bool()>& cancelled) {
    work.failure = image.decoded() ? decodedSizeRejection(image.width, image.height, image.channels)
                                   : image.reason;
    if (!work.failure.empty() || cancelled()) {
        return;
    }
    preparePixels(image.pixels.data(), image.width, image.height, image.channels, work,
                  [&image] { image.pixels.clear(); });
}

// The file's first bytes: enough to tell a PNG that only the second decoder
// reads, and the first block that decoder is fed.
constexpr std::size_t kHeadBytes = 65536;

// A PNG SOIL refuses from its header goes to the second decoder alone, fed
// as the file is read: the check, the hash and the decoder see each block
// as it arrives, and the file is never held whole beside the image.
void prepareStreamed(ImageFile& file, const FileBytes& head, TextureLoadWork& work,
                     const std::function<bool()>& cancelled) {
    const bool decode = work.caps.maxTextureSize > 0;
    std::uint64_t hash = hashBytes(head.data(), head.size());
    FallbackFeed feed(head.data(), head.size(), file.size());
    if (decode) {
        feed.write(head.data(), head.size());
    }
    ImageFileStream stream(file, head.data(), head.size(),
                           [&](const unsigned char* block, std::size_t size) {
                               hash = hashBytes(block, size, hash);
                               if (decode && !cancelled()) {
                                   feed.write(block, size);
                               }
                           });
    std::istream in(&stream);
    const std::string rejection = imageStreamRejection(in, file.size());
    stream.drain();
    work.contentHash = hash;
    work.failure = !file.failure().empty() ? file.failure() : rejection;
    if (!work.failure.empty() || cancelled()) {
        return;
    }
    if (!decode) {
        work.failure = kNoContextFailure;
        return;
    }
    FallbackImage image = feed.finish();
    prepareDecoded(image, work, cancelled);
}

void prepareStages(TextureLoadWork& work) {
    if (work.alreadyLoaded) {
        return;
    }
    const auto cancelled = [&work] { return work.cancel.load(std::memory_order_relaxed); };
    ImageFile file(work.path);
    work.failure = file.failure();
    if (!work.failure.empty() || cancelled()) {
        return;
    }
    FileBytes bytes(static_cast<std::size_t>(file.size()));
    const std::size_t headSize = file.read(bytes.data(), std::min(bytes.size(), kHeadBytes));
    if (file.failure().empty() && isPngSoilRefuses(bytes.data(), headSize)) {
        bytes.shrink(headSize);
        prepareStreamed(file, bytes, work, cancelled);
        return;
    }
    file.readRest(bytes, headSize);
    work.failure = file.failure();
    if (!work.failure.empty() || cancelled()) {
        return;
    }
    ContentHash hash(bytes, work.contentHash);
    const auto bytesRead = [&] {
        hash.join();
        bytes.clear();
    };
    // Our decoders give back what they have read as they go, once the hash
    // has read it too: the file and its image are not held whole at once.
    const auto readUpTo = [&](std::size_t offset) {
        hash.join();
        bytes.releaseBefore(offset);
    };
    const auto readRange = [&](std::size_t begin, std::size_t end) {
        hash.join();
        bytes.release(begin, end);
    };
    // SOIL trusts the sizes written in a file; one that would crash, hang or
    // exhaust it is refused here, with the reason in place of SOIL's text.
    work.failure = imageDataRejection(bytes.data(), bytes.size());
    if (!work.failure.empty() || cancelled()) {
        return;
    }
    if (work.caps.maxTextureSize <= 0) {
        work.failure = kNoContextFailure;
        return;
    }
    // Radiance files, 8-bit PNGs, true-colour TGAs, RGBA PSDs and
    // uncompressed DDS files are decoded by our own
    // decoders, in less memory than SOIL takes, to the bytes SOIL makes of
    // them; what ours do not read goes to SOIL.
    FallbackImage image;
    if (isRadianceData(bytes.data(), bytes.size())) {
        image = decodeRadianceData(bytes.data(), bytes.size(), readUpTo);
    } else if (image = decodePngData(bytes.data(), bytes.size()); !image.attempted) {
        image = decodeTgaData(bytes.data(), bytes.size(), readUpTo);
        if (!image.attempted) {
            image = decodePsdData(bytes.data(), bytes.size(), readRange);
        }
        if (!image.attempted) {
            image = decodeDdsData(bytes.data(), bytes.size(), readUpTo);
        }
    }
    if (!image.attempted) {
        if (prepareSoilImage(bytes, work, bytesRead)) {
            return;
        }
        // A valid variant SOIL does not read (or reads as an image of no
        // texels) goes through the second decoder, and SOIL's reason stands
        // for data it does not read either.
        if (cancelled()) {
            return;
        }
        image = decodeFallbackData(bytes.data(), bytes.size(), readUpTo);
        if (!image.attempted) {
            return;
        }
    }
    bytesRead();
    prepareDecoded(image, work, cancelled);
}

} // namespace

void prepareLoad(TextureLoadWork& work) {
    try {
        prepareStages(work);
    } catch (const TextureLoadCancelled&) {
        work.failure.clear();
    } catch (const std::exception& error) {
        work.failure = std::string("The image could not be decoded: ") + error.what();
    } catch (...) {
        work.failure = "The image could not be decoded";
    }
}
