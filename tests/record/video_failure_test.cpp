// A video that fails is a failure, whatever way ffmpeg fails: a word on its
// standard error (it may still exit 0), a status but 0, frames it stops
// taking, a file it cannot grow. Each leaves nothing at the path and nothing
// beside it; a success is renamed into place, over a planted link only when
// replacing (the link goes, not what it points to). Stand-in ffmpeg programs
// show each way; the real one (skipped without it) under a file-size limit.

#include "record/video_pipe.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr int kFps = 30;

class VideoFailure : public ::testing::Test {
  protected:
    void SetUp() override {
        // A write to an ffmpeg that has ended is an error to report, not a
        // signal, as the program's own signal set-up has it.
        std::signal(SIGPIPE, SIG_IGN);
        std::string pattern = (fs::temp_directory_path() / "veldrune-video-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        out = dir / "out";
        fs::create_directory(out);
    }
    void TearDown() override { fs::remove_all(dir); }

    // A stand-in ffmpeg: `body` runs with $out the file ffmpeg was told to
    // write (its last argument, without "file:").
    std::string standIn(const std::string& body) {
        const fs::path script = dir / "ffmpeg";
        std::ofstream(script) << "#!/bin/sh\nfor a; do out=$a; done\nout=${out#file:}\n"
                              << body << "\n";
        fs::permissions(script, fs::perms::owner_all);
        return script.string();
    }

    // Starts the video, writes `frames` frames (of `bytes` each, noise when
    // `noisy`), finishes; the first error, empty when all went well.
    std::string render(const std::string& ffmpeg, const std::string& path, bool replace, int frames,
                       int width = kWidth, int height = kHeight, bool noisy = false) {
        VideoPipe video;
        std::string error;
        if (!video.start(ffmpeg, path, replace, width, height, kFps, error)) {
            return error;
        }
        std::vector<std::uint8_t> rows(static_cast<std::size_t>(width) * height * 3, 0x40);
        std::uint32_t seed = 1;
        for (int n = 0; n < frames; ++n) {
            if (noisy) {
                for (std::uint8_t& byte : rows) {
                    seed = seed * 1664525u + 1013904223u;
                    byte = static_cast<std::uint8_t>(seed >> 24);
                }
            }
            if (!video.write(rows, error)) {
                return error;
            }
        }
        return video.finish(error) ? "" : error;
    }

    // What the output folder holds, names only.
    std::vector<std::string> listing() {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(out)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    fs::path dir;
    fs::path out;
};

TEST_F(VideoFailure, AnyFaultOfFfmpegLeavesNothing) {
    struct Case {
        const char* body;
        const char* error;
    };
    const Case cases[] = {
        // The full disk that ffmpeg reports only when writing the trailer.
        {"cat > \"$out\"; echo \"Error writing trailer of file:$out: No space left on device\" >&2",
         "ffmpeg: Error writing trailer of "},
        {"cat > \"$out\"; exit 1", "ffmpeg ended with status 1"},
        {"kill -9 $$", "ffmpeg"},
        // Ends without reading its frames: they cannot all be written.
        {"echo partial > \"$out\"", "ffmpeg stopped taking frames"},
    };
    for (const Case& c : cases) {
        // More frames than the pipe holds, so that a reader that has gone
        // is found by the writes.
        const std::string error = render(standIn(c.body), (out / "v.mp4").string(), false, 400);
        EXPECT_NE(error.find(c.error), std::string::npos) << c.body << ": " << error;
        EXPECT_EQ(error.find(".veldrune-part"), std::string::npos) << error;
        EXPECT_TRUE(listing().empty()) << c.body << ": " << listing().front();
    }
}

TEST_F(VideoFailure, ASuccessIsRenamedIntoPlaceReplacingOnlyWhenAsked) {
    const std::string ffmpeg = standIn("cat > \"$out\"");
    const fs::path video = out / "v.mkv";
    ASSERT_EQ(render(ffmpeg, video.string(), false, 3), "");
    EXPECT_EQ(fs::file_size(video), 3u * kWidth * kHeight * 3);
    EXPECT_EQ(listing(), std::vector<std::string>{"v.mkv"});

    // There now: kept without replace.
    std::ofstream(video) << "earlier";
    EXPECT_NE(render(ffmpeg, video.string(), false, 1).find("exists; --overwrite replaces it"),
              std::string::npos);
    EXPECT_EQ(fs::file_size(video), 7u);
    EXPECT_EQ(listing(), std::vector<std::string>{"v.mkv"});

    // A link planted at the path is replaced, and what it points to kept.
    fs::remove(video);
    std::ofstream(dir / "victim") << "precious";
    fs::create_symlink(dir / "victim", video);
    ASSERT_EQ(render(ffmpeg, video.string(), true, 2), "");
    EXPECT_FALSE(fs::is_symlink(video));
    EXPECT_EQ(fs::file_size(video), 2u * kWidth * kHeight * 3);
    EXPECT_EQ(fs::file_size(dir / "victim"), 8u);
}

TEST_F(VideoFailure, AFolderThatCannotBeWrittenInFailsAtTheStart) {
    const std::string error = render(standIn("cat > \"$out\""), "/proc/v.mp4", false, 1);
    EXPECT_NE(error.find("cannot write in /proc"), std::string::npos) << error;
}

// Past a file-size limit ffmpeg's writes fail with EFBIG (SIGXFSZ ignored,
// as the program does, and so by ffmpeg too), and it says so.
TEST_F(VideoFailure, RealFfmpegPastAFileSizeLimit) {
    const std::string ffmpeg = findFfmpeg();
    if (ffmpeg.empty()) {
        GTEST_SKIP() << "no ffmpeg on PATH";
    }
    constexpr rlim_t kLimitBytes = 64 * 1024;
    constexpr int kNoiseFrames = 20;
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = kLimitBytes;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const std::string error =
        render(ffmpeg, (out / "big.mkv").string(), false, kNoiseFrames, 320, 240, true);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_NE(error.find("ffmpeg: "), std::string::npos) << error;
    EXPECT_NE(error.find("File too large"), std::string::npos) << error;
    EXPECT_TRUE(listing().empty());
}

} // namespace
