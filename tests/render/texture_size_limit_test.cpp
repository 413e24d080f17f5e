// Files declaring a size past the limits, one for each JPEG, PNG and BMP
// variant SOIL refuses and the second decoder reads (made by
// tools/fuzz/make-size-regressions.sh; the name ends with the declared
// width x height). Through TextureLibrary::load each is refused with the size
// in its one error line by the image check and makes no texture; the second decoder alone,
// without the image check before it, refuses each as well. The harness runs
// this binary under a time limit and, outside sanitizer builds, the test
// caps its own address space at 1 GiB past what the GL context and the
// texture workers already map: decoding any of these files takes tens of
// seconds and gigabytes, so a guard that lets one through fails the run,
// while a timed assertion would not be needed. The cap is relative because
// the driver's and the workers' threads, with their stacks and malloc arenas,
// map more on a machine with more cores.

#include "render/texture_library.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "gl_test_support.h"
#include "images/fallback_decoder.h"
#include "images/image_check.h"
#include "stdout_capture.h"
#include "tests/fuzz/size_regressions.h"

namespace {

namespace fs = std::filesystem;

const fs::path kRegressions = VELDRUNE_IMAGE_REGRESSIONS;
const fs::path kSmallImage = fs::path(VELDRUNE_TEST_DATA) / "green-6x3.png";

#ifndef VELDRUNE_NO_ADDRESS_LIMIT
// Address space a decode may add before it fails for want of memory.
constexpr rlim_t kDecodeHeadroomBytes = rlim_t{1} << 30;

// The process's mapped address space now, in bytes (0 when unknown).
rlim_t mappedBytes() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmSize:") {
            rlim_t kib = 0;
            status >> kib;
            return kib * 1024;
        }
        status.ignore(4096, '\n');
    }
    return 0;
}
#endif

// Caps the address space at the headroom past what is mapped now; not under
// a sanitizer, whose shadow memory reserves terabytes.
void capAddressSpace() {
#ifndef VELDRUNE_NO_ADDRESS_LIMIT
    const rlim_t mapped = mappedBytes();
    ASSERT_GT(mapped, 0u);
    const rlimit cap{mapped + kDecodeHeadroomBytes, mapped + kDecodeHeadroomBytes};
    ASSERT_EQ(setrlimit(RLIMIT_AS, &cap), 0);
#endif
}

TEST(TextureSizeLimits, DeclaredSizesPastTheLimitsAreRefusedBeforeDecoding) {
    makeTestContextCurrent();
    TextureLibrary& library = TextureLibrary::instance();
    // A first load starts the shared workers before the cap is set.
    ASSERT_NE(library.load(kSmallImage.string(), "small"), 0u);
    capAddressSpace();
    int count = 0;
    for (const auto& entry : fs::directory_iterator(kRegressions)) {
        const std::string file = entry.path().filename().string();
        sizeregression::DeclaredSize size;
        if (!sizeregression::declaredSize(entry.path(), size)) {
            continue;
        }
        ++count;
        const std::string reason = "image too large: " + size.width + " x " + size.height;
        EXPECT_EQ(imageFileRejection(entry.path().string()), reason) << file;
        StdoutCapture capture;
        EXPECT_EQ(library.load(entry.path().string(), file), 0u) << file;
        EXPECT_EQ(capture.text(), "SOIL loading error: '" + reason + "'\n") << file;
        const FallbackImage direct = decodeFallbackFile(entry.path().string());
        EXPECT_TRUE(direct.attempted) << file;
        EXPECT_EQ(direct.reason, reason) << file;
        EXPECT_TRUE(direct.pixels.empty()) << file;
    }
    // JPEG: 7 files, PNG: 7, BMP: 8.
    EXPECT_EQ(count, 22);
}

} // namespace
