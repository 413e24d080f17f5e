// The video as the frame writer's workers make it from our frames: each
// worker flips and pads its frame to even sides, and the frames reach ffmpeg
// in their order. Judged against ffmpeg doing the flip and the padding
// itself, frame by frame after decoding (framemd5). Needs ffmpeg on PATH (a test
// package); skipped without it.

#include "record/frame_writer.h"
#include "record/video_pipe.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/test_folder.h"

extern char** environ;

namespace {

// More than the frames a window-sized video keeps handed to the pipe by
// reference, so that their buffers are written again.
constexpr int kFrames = 12;
// More than one, so that frames are made ready out of their order.
constexpr unsigned kWorkers = 4;
constexpr int kFps = 30;

// Runs a program with a fixed argument vector; its exit status, -1 when it
// could not run or was killed.
int run(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    pid_t child = -1;
    if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        return -1;
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Frame `n` as OpenGL reads it, bottom row first, BGRA: a gradient that
// moves with n, so that a flipped, shifted or reordered frame decodes
// otherwise.
std::vector<std::uint8_t> frameBgra(int width, int height, int n) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &bytes[(static_cast<std::size_t>(y) * width + x) * 4];
            p[0] = static_cast<std::uint8_t>(x * 3 + n * 17);
            p[1] = static_cast<std::uint8_t>(y * 5);
            p[2] = static_cast<std::uint8_t>((x ^ y) + n * 40);
            p[3] = 255;
        }
    }
    return bytes;
}

// The decoded frames of a video, one line of checksums each.
std::string decodedFrames(const std::string& ffmpeg, const std::string& video) {
    const std::string sums = video + ".framemd5";
    EXPECT_EQ(run({ffmpeg, "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-i", video,
                   "-f", "framemd5", sums}),
              0);
    std::string text = readAll(sums);
    std::remove(sums.c_str());
    // The header names the input file; only the frame lines are compared.
    std::string frames;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        if (text[start] != '#') {
            frames += text.substr(start, end - start);
        }
        start = end;
    }
    return frames;
}

TEST(FrameWriterVideo, FramesEncodeInOrderAsWithFfmpegsOwnFlipAndPadding) {
    const std::string ffmpeg = findFfmpeg();
    if (ffmpeg.empty()) {
        GTEST_SKIP() << "no ffmpeg on PATH";
    }
    struct Size {
        int width;
        int height;
    };
    const TestFolder folder;
    for (const Size size :
         {Size{64, 48}, Size{65, 49}, Size{66, 49}, Size{33, 50}, Size{640, 481}}) {
        const std::string label = std::to_string(size.width) + "x" + std::to_string(size.height);
        const std::string ours = folder.file("video-" + label + ".mkv");
        const std::string plain = folder.file("video-plain-" + label + ".mkv");
        const std::string raw = folder.file("video-" + label + ".rgb");

        SessionOptions options;
        options.videoPath = ours;
        options.fps = kFps;
        options.ffmpeg = ffmpeg;
        options.workers = kWorkers;
        options.overwrite = true;
        FrameWriter writer(options);
        std::ofstream rgb(raw, std::ios::binary);
        for (int n = 0; n < kFrames; ++n) {
            FramePixels png;
            FramePixels video;
            writer.take(png, video);
            video.width = size.width;
            video.height = size.height;
            video.bgra = true;
            video.bytes = frameBgra(size.width, size.height, n);
            for (std::size_t i = 0; i < video.bytes.size(); i += 4) {
                const char pixel[3] = {static_cast<char>(video.bytes[i + 2]),
                                       static_cast<char>(video.bytes[i + 1]),
                                       static_cast<char>(video.bytes[i])};
                rgb.write(pixel, 3);
            }
            std::string error;
            ASSERT_TRUE(writer.submit(static_cast<std::uint64_t>(n + 1), std::move(png),
                                      std::move(video), error))
                << error;
        }
        rgb.close();
        std::string error;
        ASSERT_TRUE(writer.finish(error)) << error;

        // The plain way, as videos were made before: bottom-first rows of the
        // frame's own size, flipped and padded by ffmpeg's filters, with the
        // encoder's own arguments otherwise.
        std::vector<std::string> args =
            videoArguments(ffmpeg, size.width, size.height, kFps, plain);
        std::replace(args.begin(), args.end(), std::string("pipe:0"), raw);
        args.insert(args.end() - 1, {"-vf", "vflip,pad=ceil(iw/2)*2:ceil(ih/2)*2"});
        ASSERT_EQ(run(args), 0) << label;
        const std::string expected = decodedFrames(ffmpeg, plain);
        EXPECT_EQ(std::count(expected.begin(), expected.end(), '\n'), kFrames) << label;
        EXPECT_EQ(decodedFrames(ffmpeg, ours), expected) << label;
    }
}

} // namespace
