#include "record/frame_pace.h"

#include <cassert>

#include "record/session.h"

namespace {

constexpr std::uint64_t kMicrosecondsPerSecond = 1000000;

// The moments n * 10^6 from 0 that are at least `scaled`.
std::uint64_t firstMomentFrom(std::uint64_t scaled) {
    return (scaled + kMicrosecondsPerSecond - 1) / kMicrosecondsPerSecond;
}

} // namespace

std::uint64_t outputsAtPace(const std::vector<std::uint64_t>& times, std::size_t i, int fps) {
    assert(i < times.size() && fps >= 1 && fps <= kMaximumOutputFps);
    static_assert(kMaximumSessionMicroseconds <= UINT64_MAX / kMaximumOutputFps);
    // A frame's time is at or before moment n when (time - times[0]) * fps
    // <= n * 10^6: whole numbers, so that no moment falls between two floats.
    const auto scaled = [&](std::size_t k) {
        return (times[k] - times[0]) * static_cast<std::uint64_t>(fps);
    };
    if (i + 1 == times.size()) {
        return scaled(i) % kMicrosecondsPerSecond == 0 ? 1 : 0;
    }
    return firstMomentFrom(scaled(i + 1)) - firstMomentFrom(scaled(i));
}
