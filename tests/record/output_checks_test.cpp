// A replay's outputs refused before the first frame: each check's one line
// for each way a path can be wrong, and the paths it lets through.

#include "record/output_checks.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "record/video_pipe.h"

namespace fs = std::filesystem;

namespace {

class OutputChecks : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "veldrune-outputs-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string at(const std::string& name) const { return (dir / name).string(); }
    // Nothing but what the test made: no check leaves a file behind.
    std::size_t entries() const {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
    }

    fs::path dir;
};

// The refusal's text, or "" when the check lets the path through.
std::string refusal(bool ok, const std::string& error) {
    return ok ? "" : error;
}

TEST_F(OutputChecks, VideoPath) {
    fs::create_directory(dir / "folder");
    ASSERT_EQ(mkfifo(at("fifo").c_str(), 0600), 0);
    std::ofstream(dir / "old.mp4") << "a video";
    fs::create_symlink("/dev/full", dir / "full.mp4");
    fs::create_symlink(dir / "nowhere", dir / "dangling.mp4");
    struct Case {
        std::string path;
        bool overwrite;
        std::string expected;
    };
    const Case cases[] = {
        {at("new.mp4"), false, ""},
        {at("folder"), true, "--video " + at("folder") + ": a folder, not a file"},
        {at("fifo"), true, "--video " + at("fifo") + ": a FIFO, not a file"},
        {"/dev/full", true, "--video /dev/full: a device, not a file"},
        {at("full.mp4"), true, "--video " + at("full.mp4") + ": a device, not a file"},
        {at("none/v.mp4"), false,
         "--video " + at("none/v.mp4") + ": there is no folder " + at("none")},
        {at("old.mp4"), false, at("old.mp4") + ": exists; --overwrite replaces it"},
        {at("old.mp4"), true, ""},
        {at("dangling.mp4"), false, at("dangling.mp4") + ": exists; --overwrite replaces it"},
        {at("dangling.mp4"), true, ""},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(refusal(checkVideoPath(c.path, c.overwrite, error), error), c.expected) << c.path;
    }
}

TEST_F(OutputChecks, FramesFolder) {
    std::ofstream(dir / "file") << "x";
    fs::create_directory(dir / "taken");
    std::ofstream(dir / "taken" / "frame-000001.png") << "x";
    struct Case {
        std::string path;
        bool overwrite;
        std::string expected;
    };
    const Case cases[] = {
        {at("made"), false, ""},
        {at("file"), false, "--frames " + at("file") + ": not a folder"},
        {at("none/frames"), false, "--frames " + at("none/frames") + ": No such file or directory"},
        {at("taken"), false,
         "--frames " + at("taken") + ": holds frame files already; --overwrite replaces them"},
        {at("taken"), true, ""},
        // A folder nobody writes in, not even root.
        {"/proc", false, "--frames /proc: cannot write in it: "},
    };
    for (const Case& c : cases) {
        std::string error;
        const std::string got = refusal(prepareFramesFolder(c.path, c.overwrite, error), error);
        EXPECT_EQ(got.substr(0, c.expected.size()), c.expected) << c.path;
        EXPECT_EQ(got.empty(), c.expected.empty()) << c.path << ": " << got;
    }
    EXPECT_TRUE(fs::is_directory(dir / "made"));
    EXPECT_TRUE(fs::is_empty(dir / "made"));
}

TEST_F(OutputChecks, VideoContainerAskedOfFfmpeg) {
    const std::string ffmpeg = findFfmpeg();
    if (ffmpeg.empty()) {
        GTEST_SKIP() << "no ffmpeg on PATH";
    }
    struct Case {
        std::string name;
        std::string expected;
    };
    const Case cases[] = {
        {"v.mp4", ""},
        {"v.MKV", ""},
        {"v.webm", ""},
        {"v.xyz", "ffmpeg cannot write a video of that name (ffmpeg: "},
        {"v", "ffmpeg cannot write a video of that name (ffmpeg: "},
        // An image format: one file a frame, not a video.
        {"v.png", "ffmpeg cannot write a video of that name (ffmpeg: "},
    };
    for (const Case& c : cases) {
        std::string error;
        const std::string got = refusal(checkVideoContainer(ffmpeg, at(c.name), 60, error), error);
        const std::string expected =
            c.expected.empty() ? "" : "--video " + at(c.name) + ": " + c.expected;
        EXPECT_EQ(got.substr(0, expected.size()), expected) << c.name;
        EXPECT_EQ(got.empty(), expected.empty()) << c.name << ": " << got;
        // ffmpeg's words name the user's path, never the private one.
        EXPECT_EQ(got.find(".veldrune-"), std::string::npos) << got;
        EXPECT_EQ(entries(), 0u) << c.name;
    }
    std::string error;
    EXPECT_FALSE(checkVideoContainer(ffmpeg, "/proc/v.mp4", 60, error));
    EXPECT_EQ(error.substr(0, 36), "--video /proc/v.mp4: cannot write in");
}

// An ffmpeg that never answers (hung, or a stand-in that waits) is ended
// once the time is up and refused, so that the program does not hang before
// its first frame.
TEST_F(OutputChecks, VideoContainerCheckGivesUpOnASilentFfmpeg) {
    const fs::path silent = dir / "ffmpeg";
    std::ofstream(silent) << "#!/bin/sh\nexec sleep 600\n";
    fs::permissions(silent, fs::perms::owner_all);
    std::string error;
    EXPECT_FALSE(checkVideoContainer(silent.string(), at("v.mp4"), 60, error,
                                     std::chrono::milliseconds(200)));
    EXPECT_EQ(error, "--video " + at("v.mp4") +
                         ": ffmpeg gave no answer within 200 ms when asked to write a test video");
    fs::remove(silent);
    EXPECT_EQ(entries(), 0u);
}

} // namespace
