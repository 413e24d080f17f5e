/*
 * Words a replay's progress and keeps it on one line of a terminal. start() must run before the
 * first frameDone(), since both the rate and the wait between two lines are measured from the
 * times it stores. A write sets onScreen_, and clear() does nothing without it.
 */
#include "record/progress_line.h"

#include <unistd.h>

#include <cinttypes>

#include "base/message.h"

namespace {
constexpr double kInterval = 1.0 / kProgressPerSecond;
constexpr std::uint64_t kMinute = 60;
constexpr std::uint64_t kHour = 60 * kMinute;
constexpr int kPercent = 100;
// Back to the line's start, and erase from there to its end.
constexpr const char* kReturn = "\r";
constexpr const char* kEraseToEnd = "\033[K";

// Keeps the two largest units and drops the rest: 3725 s gives "1 h 02 min".
std::string duration(std::uint64_t seconds) {
    char text[48];
    if (seconds >= kHour) {
        std::snprintf(text, sizeof text, "%" PRIu64 " h %02" PRIu64 " min", seconds / kHour,
                      seconds % kHour / kMinute);
    } else if (seconds >= kMinute) {
        std::snprintf(text, sizeof text, "%" PRIu64 " min %02" PRIu64 " s", seconds / kMinute,
                      seconds % kMinute);
    } else {
        std::snprintf(text, sizeof text, "%" PRIu64 " s", seconds);
    }
    return text;
}
} // namespace

std::string formatProgress(std::uint64_t done, std::uint64_t total, double seconds) {
    char text[96];
    const std::uint64_t percent = total > 0 ? done * kPercent / total : 0;
    std::snprintf(text, sizeof text, "frame %" PRIu64 " of %" PRIu64 " (%" PRIu64 "%%)", done,
                  total, percent);
    std::string line = text;
    // Without a frame or any elapsed time the rate would be zero or a division by zero.
    if (done == 0 || seconds <= 0) {
        return line;
    }
    const double rate = static_cast<double>(done) / seconds;
    std::snprintf(text, sizeof text, ", %.1f frames/s", rate);
    line += text;
    // Held at 0 when done passes total, where the unsigned difference would wrap. With 30 of 100
    // frames done in 10 s the rate is 3, 70 are left, and 23.33 + 0.999 is cut to 24 s.
    const std::uint64_t left = total > done ? total - done : 0;
    // Rounded up: "0 s left" only at the end.
    const auto secondsLeft =
        static_cast<std::uint64_t>(static_cast<double>(left) / rate + (left > 0 ? 0.999 : 0.0));
    return line + ", " + duration(secondsLeft) + " left";
}

bool progressWanted(bool quiet, int fd) {
    return !quiet && isatty(fd) == 1;
}

ProgressLine::ProgressLine(std::FILE* out, bool shown, Clock clock)
    : out_(out), shown_(shown), clock_(std::move(clock)) {}

void ProgressLine::start() {
    started_ = clock_();
    // Counts as a showing, so the first line waits a full interval and a shorter replay shows
    // none.
    lastShown_ = started_;
}

void ProgressLine::frameDone(std::uint64_t done, std::uint64_t total) {
    if (!shown_) {
        return;
    }
    const double now = clock_();
    if (now - lastShown_ < kInterval) {
        return;
    }
    lastShown_ = now;
    std::fprintf(out_, "%s%s%s", kReturn,
                 userLine(formatProgress(done, total, now - started_)).c_str(), kEraseToEnd);
    std::fflush(out_);
    onScreen_ = true;
}

void ProgressLine::clear() {
    if (!onScreen_) {
        return;
    }
    std::fprintf(out_, "%s%s", kReturn, kEraseToEnd);
    std::fflush(out_);
    onScreen_ = false;
}
