#pragma once
// Which drawn frames a replay's outputs show, so that they keep the pace of
// the session. A session draws as many frames a second as the machine gave
// it (hundreds: one physics step a frame, no clock), while a video runs at
// its fps: one output frame per 1/fps of the session's own time, each the
// last frame drawn at or before its moment, from the first frame's moment
// to the last's. A frame that lasted longer than 1/fps shows more than once;
// most show not at all.

#include <cstdint>
#include <vector>

// The largest fps the outputs take.
constexpr int kMaximumOutputFps = 1000;

// `times[k]` is frame k + 1's time in microseconds (never going back, at
// most kMaximumSessionMicroseconds). How many output frames show frame
// i + 1: the moments times[0] + n/fps s (n = 0, 1, ...) at or after its time
// and before the next frame's, or for the last frame, at its time exactly.
std::uint64_t outputsAtPace(const std::vector<std::uint64_t>& times, std::size_t i, int fps);
