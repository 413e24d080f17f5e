#pragma once
// A long replay's progress on a terminal: one line on standard error,
// rewritten in place ("\r", then the line, then erase to its end) at most
// kProgressPerSecond times a second, and erased before the replay's closing
// line. Shown only when standard error is a terminal and the user did not
// ask for quiet; otherwise nothing is written at all. The clock is passed in
// (seconds from any fixed start), so that the line is a function of what it
// is given.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

constexpr int kProgressPerSecond = 4;

// "frame 120 of 1500 (8%), 95.3 frames/s, 14 s left": frames done of the
// total, their rate over `seconds`, and the time the rest takes at that
// rate ("1 min 05 s", "2 h 03 min"; no rate and no time before a frame is
// done or a moment has passed).
std::string formatProgress(std::uint64_t done, std::uint64_t total, double seconds);

// Whether to show progress: standard error (`fd`) a terminal, and not quiet.
bool progressWanted(bool quiet, int fd);

class ProgressLine {
  public:
    using Clock = std::function<double()>;
    // Nothing is written when not `shown`.
    ProgressLine(std::FILE* out, bool shown, Clock clock);
    // The replay starts now.
    void start();
    // `done` of `total` frames are done: the line is rewritten when a
    // quarter of a second has passed since it last was.
    void frameDone(std::uint64_t done, std::uint64_t total);
    // Erases the line (when one is shown), so that the next line written
    // starts at the left margin of an empty line.
    void clear();

  private:
    std::FILE* out_;
    bool shown_;
    Clock clock_;
    double started_ = 0;
    double lastShown_ = 0;
    bool onScreen_ = false;
};
