#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "record/frame_pace.h"

namespace {

// The drawn frame each output frame shows, from outputsAtPace's counts.
std::vector<std::uint64_t> chosenFrames(const std::vector<std::uint64_t>& times, int fps) {
    std::vector<std::uint64_t> chosen;
    for (std::size_t i = 0; i < times.size(); ++i) {
        chosen.insert(chosen.end(), outputsAtPace(times, i, fps), i + 1);
    }
    return chosen;
}

std::vector<std::uint64_t> everyMillisecond(std::uint64_t from, std::uint64_t count) {
    std::vector<std::uint64_t> times;
    for (std::uint64_t i = 0; i < count; ++i) {
        times.push_back(from + i * 1000);
    }
    return times;
}

// Frame times (microseconds) against the frames chosen: one per 1/fps s
// from the first frame's time, each the last frame drawn by then.
TEST(SessionPace, EachMomentShowsTheLastFrameDrawnByThen) {
    struct Case {
        const char* name;
        std::vector<std::uint64_t> times;
        int fps;
        std::vector<std::uint64_t> chosen;
    };
    const Case cases[] = {
        // 51 frames 1 ms apart: moments at 0, 16.67, 33.33 and 50 ms.
        {"fast frames", everyMillisecond(0, 51), 60, {1, 17, 34, 51}},
        // The moments count from the first frame, not from the clock's 0.
        {"late start", everyMillisecond(7000, 51), 60, {1, 17, 34, 51}},
        // A frame that lasted 190 ms shows at each moment it spans; the last
        // frame falls between two moments and shows at none.
        {"a long frame", {0, 10000, 200000, 210000}, 30, {1, 2, 2, 2, 2, 2, 3}},
        // Frames of one microsecond: the last of them counts.
        {"same times", {0, 0, 500000, 1000000, 1000000}, 1, {2, 5}},
        {"slower than the fps", {0, 40000, 80000}, 60, {1, 1, 1, 2, 2}},
        {"one output per frame", everyMillisecond(0, 3), 1000, {1, 2, 3}},
        {"one frame", {123}, 60, {1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chosenFrames(c.times, c.fps), c.chosen) << c.name;
    }
    // The farthest apart two frames may be, at the largest fps: counted
    // without overflow. Frame 1 shows at every moment before frame 2's,
    // 2^53 us * 1000 / 10^6 of them, rounded up; frame 2 falls between two.
    const std::uint64_t far = std::uint64_t{1} << 53;
    constexpr std::uint64_t kMicrosecondsPerSecond = 1000000;
    const auto fps = static_cast<std::uint64_t>(kMaximumOutputFps);
    EXPECT_EQ(outputsAtPace({0, far}, 0, kMaximumOutputFps),
              (far * fps + kMicrosecondsPerSecond - 1) / kMicrosecondsPerSecond);
    EXPECT_EQ(outputsAtPace({0, far}, 1, kMaximumOutputFps), 0u);
}

// A session of N s at F frames a second gives floor(N * F) + 1 output
// frames, so that the video lasts as long as the session, within a frame.
TEST(SessionPace, TheOutputsLastAsLongAsTheSession) {
    // 4.5 s drawn at about 437 frames a second, frames of uneven length.
    std::vector<std::uint64_t> times;
    for (std::uint64_t t = 0; t <= 4500000; t += 1500 + (times.size() % 7) * 300) {
        times.push_back(t);
    }
    for (const int fps : {24, 30, 60}) {
        const std::vector<std::uint64_t> chosen = chosenFrames(times, fps);
        const double span = static_cast<double>(times.back() - times.front()) / 1e6;
        EXPECT_EQ(chosen.size(), static_cast<std::size_t>(span * fps) + 1) << fps;
        for (std::size_t k = 1; k < chosen.size(); ++k) {
            EXPECT_LE(chosen[k - 1], chosen[k]) << fps;
        }
    }
}

} // namespace
