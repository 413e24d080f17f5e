// libFuzzer target: bytes go through the image check, and what it accepts
// goes through SOIL's in-memory decoder, and where SOIL fails through the
// second decoder (GdkPixbuf's JPEG, PNG or BMP loader), as in the texture
// library. Our own decoders, which stand in for SOIL on the files they read,
// must give SOIL's image wherever they decode one. Built by tools/fuzz/run-fuzz.sh with clang,
// AddressSanitizer and UndefinedBehaviorSanitizer.
//
// SOIL reads past the end of its input without instrumentation to notice, so
// the accepted bytes are copied to end exactly at an inaccessible page: any
// read beyond them faults. The check is also run on the same bytes as a file,
// which must give the same answer as the in-memory check.

#include "images/dds_decoder.h"
#include "images/fallback_decoder.h"
#include "images/image_check.h"
#include "images/png_decoder.h"
#include "images/psd_decoder.h"
#include "images/tga_decoder.h"

#include <SOIL/SOIL.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

// What the texture loader's variables hold before SOIL fills them: SOIL's own
// texture call passes uninitialised ones, so a decoder that returns pixels
// without setting the size must not go unnoticed.
constexpr int kUnsetSide = 0x7fff;

[[noreturn]] void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "image fuzzer: %s: %s\n", what, detail.c_str());
    std::abort();
}

// A buffer whose last byte sits just before a PROT_NONE page.
const unsigned char* guardedCopy(const std::uint8_t* data, std::size_t size) {
    static unsigned char* region = nullptr;
    static std::size_t regionBytes = 0;
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t dataPages = (size + page - 1) / page;
    const std::size_t wanted = (dataPages + 1) * page;
    if (wanted > regionBytes) {
        if (region != nullptr) {
            munmap(region, regionBytes);
        }
        void* mapped =
            mmap(nullptr, wanted, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) {
            fail("mmap", std::strerror(errno));
        }
        region = static_cast<unsigned char*>(mapped);
        regionBytes = wanted;
    }
    unsigned char* guard = region + regionBytes - page;
    mprotect(region, regionBytes - page, PROT_READ | PROT_WRITE);
    mprotect(guard, page, PROT_NONE);
    unsigned char* start = guard - size;
    std::memcpy(start, data, size);
    return start;
}

std::string fileRejection(const std::uint8_t* data, std::size_t size) {
    static int fd = -1;
    if (fd < 0) {
        fd = memfd_create("image-fuzz", 0);
        if (fd < 0) {
            fail("memfd_create", std::strerror(errno));
        }
    }
    if (ftruncate(fd, 0) != 0 ||
        (size > 0 && pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))) {
        fail("memfd write", std::strerror(errno));
    }
    return imageFileRejection("/proc/self/fd/" + std::to_string(fd));
}

// A decoded image's size must lie inside the check's limits. Every byte the
// decoder claims to have returned is read: AddressSanitizer reports a buffer
// shorter than its size says.
void checkDecoded(const char* decoder, const unsigned char* pixels, int width, int height,
                  int channels) {
    const auto w = static_cast<std::uint64_t>(width);
    const auto h = static_cast<std::uint64_t>(height);
    if (width <= 0 || height <= 0 || channels < 1 || channels > 4 || w > kMaxImageSide ||
        h > kMaxImageSide || w * h > kMaxImagePixels) {
        fail(decoder, "decoded size " + std::to_string(width) + " x " + std::to_string(height) +
                          " x " + std::to_string(channels));
    }
    unsigned sum = 0;
    const std::uint64_t count = w * h * static_cast<std::uint64_t>(channels);
    for (std::uint64_t i = 0; i < count; ++i) {
        sum += pixels[i];
    }
    static volatile unsigned sink;
    sink = sum;
}

// SOIL's image, or none when SOIL refused the data.
struct SoilImage {
    const unsigned char* pixels;
    int width;
    int height;
    int channels;
};

// A decoder of ours that reads the data must decode it, within the limits,
// to exactly SOIL's image: the texture loader uses it in SOIL's place.
void checkAgainstSoil(const char* decoder, const FallbackImage& image, const SoilImage& soil) {
    if (!image.attempted) {
        return;
    }
    if (!image.decoded()) {
        fail(decoder, "failed after taking the data: " + image.reason);
    }
    checkDecoded(decoder, image.pixels.data(), image.width, image.height, image.channels);
    if (soil.pixels == nullptr) {
        fail(decoder, "decoded data SOIL refuses");
    }
    const std::size_t bytes = static_cast<std::size_t>(soil.width) *
                              static_cast<std::size_t>(soil.height) *
                              static_cast<std::size_t>(soil.channels);
    if (image.width != soil.width || image.height != soil.height ||
        image.channels != soil.channels || image.pixels.size() != bytes ||
        std::memcmp(image.pixels.data(), soil.pixels, bytes) != 0) {
        fail(decoder, "an image other than SOIL's");
    }
}

void checkOwnDecoders(const unsigned char* bytes, std::size_t size, const SoilImage& soil) {
    checkAgainstSoil("PNG decoder", decodePngData(bytes, size), soil);
    checkAgainstSoil("TGA decoder", decodeTgaData(bytes, size), soil);
    checkAgainstSoil("PSD decoder", decodePsdData(bytes, size), soil);
    checkAgainstSoil("DDS decoder", decodeDdsData(bytes, size), soil);
}

// A file costs what it holds: an input under kSmallInputBytes that keeps the
// check and the decoders busy for more than kSmallInputSeconds of CPU time is
// a finding, caught here rather than by libFuzzer's much longer -timeout.
// CPU time, not wall-clock: other work on the machine must not make findings.
constexpr std::size_t kSmallInputBytes = 65536;
// SOIL built with address checks decodes about four times slower than the
// installed one (1.9 s against 0.48 s for one JPEG), so the budget there is
// 3 s, about 0.75 s of the installed SOIL (run-fuzz.sh says which it links).
#ifdef VELDRUNE_FUZZ_INSTRUMENTED_SOIL
constexpr double kSmallInputSeconds = 3.0;
#else
constexpr double kSmallInputSeconds = 1.0;
#endif

struct TimeLimit {
    std::size_t size;
    std::clock_t start = std::clock();
    explicit TimeLimit(std::size_t bytes) : size(bytes) {}
    TimeLimit(const TimeLimit&) = delete;
    TimeLimit& operator=(const TimeLimit&) = delete;
    ~TimeLimit() {
        const double spent = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
        if (size < kSmallInputBytes && spent > kSmallInputSeconds) {
            fail("slow input",
                 std::to_string(size) + " bytes took " + std::to_string(spent) + " s of CPU time");
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const TimeLimit limit(size);
    const std::string reason = imageDataRejection(data, size);
    const std::string fromFile = fileRejection(data, size);
    if (reason != fromFile) {
        fail("memory and file checks differ", "'" + reason + "' vs '" + fromFile + "'");
    }
    if (!reason.empty() || size > static_cast<std::size_t>(INT32_MAX)) {
        return 0;
    }
    const unsigned char* bytes = guardedCopy(data, size);
    int width = kUnsetSide;
    int height = kUnsetSide;
    int channels = 0;
    unsigned char* pixels =
        SOIL_load_image_from_memory(bytes, static_cast<int>(size), &width, &height, &channels, 0);
    checkOwnDecoders(bytes, size, SoilImage{pixels, width, height, channels});
    if (pixels == nullptr) {
        const FallbackImage image = decodeFallbackData(bytes, size);
        if (image.decoded()) {
            checkDecoded("second decoder", image.pixels.data(), image.width, image.height,
                         image.channels);
            if (image.pixels.size() != static_cast<std::size_t>(image.width) *
                                           static_cast<std::size_t>(image.height) *
                                           static_cast<std::size_t>(image.channels)) {
                fail("second decoder", "pixel buffer of the wrong size");
            }
        } else if (image.attempted && image.reason.empty()) {
            fail("second decoder", "failed without a reason");
        }
        return 0;
    }
    checkDecoded("SOIL", pixels, width, height, channels);
    SOIL_free_image_data(pixels);
    return 0;
}
