// What a render holds and what it says it wrote: the frames in flight fitted
// to a memory budget (or the size refused), the frames counted as written
// only when each up to them is whole, a PNG file cut short removed.

#include "record/frame_writer.h"
#include "record/png_file.h"
#include "record/render_memory.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kMegabyte = 1 << 20;

TEST(RenderMemory, FramesInFlightFitTheBudgetOrTheSizeIsRefused) {
    struct Case {
        RenderRequest request;
        std::size_t framesAhead;
        unsigned workers;
        std::uint64_t megabytes; // rounded down
        const char* refusal;
    };
    // 4 samples, PNG files and a video, 3 frames ahead and 6 workers asked.
    const auto both = [](int width, int height) {
        return RenderRequest{width, height, true, 4, true, true, 6, 3};
    };
    const Case cases[] = {
        // 4 x 8 + 2 x 4 + (3 + 6) x 8 + 6 x 9 bytes a pixel, and 9 for the
        // video's ring.
        {both(1920, 1080), 3, 6, 346, nullptr},
        // Without the framebuffer, in the window: (3 + 6) x 4 + 6 x 6 a pixel.
        {RenderRequest{640, 480, false, 0, true, false, 6, 3}, 3, 6, 21, nullptr},
        // 49 + (1 + 4) x 8 + 4 x 9: a fifth worker would pass the budget.
        {both(3840, 2160), 1, 4, 988, nullptr},
        {both(4096, 3072), 1, 1, 888, nullptr},
        {both(4096, 4096), 1, 1, 1184,
         "--size 4096x4096: a render of that size needs 1184 MB of memory, more than the 1024 MB "
         "a render may take"},
        {both(8192, 8192), 1, 1, 4736,
         "--size 8192x8192: a render of that size needs 4736 MB of memory, more than the 1024 MB "
         "a render may take"},
    };
    for (const Case& c : cases) {
        RenderPlan plan;
        std::string error;
        const bool fits = planRender(c.request, kRenderMemoryBytes, plan, error);
        const std::string label =
            std::to_string(c.request.width) + "x" + std::to_string(c.request.height);
        EXPECT_EQ(fits, c.refusal == nullptr) << label;
        EXPECT_EQ(plan.framesAhead, c.framesAhead) << label;
        EXPECT_EQ(plan.workers, c.workers) << label;
        EXPECT_EQ(plan.bytes / kMegabyte, c.megabytes) << label;
        EXPECT_EQ(error, c.refusal ? c.refusal : "") << label;
    }
}

class FrameFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "veldrune-frames-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

// Workers finish out of order; a frame whose file cannot be made ends what
// counts as written at the frame before it, whatever came after.
TEST_F(FrameFiles, WrittenCountsOnlyFramesWholeUpToTheFirstFailure) {
    constexpr int kFrames = 12;
    constexpr int kPlanted = 5;
    std::ofstream(dir / "frame-000005.png") << "planted";
    SessionOptions options;
    options.framesDir = dir.string();
    options.workers = 4;
    FrameWriter writer(options);
    std::string error;
    for (int frame = 1; frame <= kFrames; ++frame) {
        FramePixels png;
        FramePixels video;
        writer.take(png, video);
        png.width = 2;
        png.height = 2;
        png.bytes.assign(12, static_cast<std::uint8_t>(frame));
        if (!writer.submit(static_cast<std::uint64_t>(frame), std::move(png), std::move(video),
                           error)) {
            break;
        }
    }
    EXPECT_FALSE(writer.finish(error));
    EXPECT_NE(error.find("frame-000005.png: File exists"), std::string::npos) << error;
    EXPECT_EQ(writer.framesWritten(), static_cast<std::uint64_t>(kPlanted - 1));
    EXPECT_EQ(fs::file_size(dir / "frame-000005.png"), 7u);
}

// Past a file-size limit (SIGXFSZ ignored, as the program does) a PNG file
// fails with EFBIG and goes: none is left cut short.
TEST_F(FrameFiles, AFileCutShortIsRemoved) {
    constexpr rlim_t kLimitBytes = 4096;
    constexpr int kSide = 128;
    std::vector<std::uint8_t> noise(static_cast<std::size_t>(kSide) * kSide * 3);
    std::uint32_t seed = 7;
    for (std::uint8_t& byte : noise) {
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(seed >> 24);
    }
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = kLimitBytes;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    std::vector<std::uint8_t> scratch;
    std::string error;
    const fs::path file = dir / "frame-000001.png";
    const bool written = writePng(file.string(), false, kSide, kSide, noise.data(), scratch, error);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(written);
    EXPECT_EQ(error, file.string() + ": File too large");
    EXPECT_FALSE(fs::exists(file));
}

} // namespace
