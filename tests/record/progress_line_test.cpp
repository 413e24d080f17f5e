// The progress line: its text for a table of moments, how often it is
// rewritten against a clock the test moves, and when it is shown at all.

#include "record/progress_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

TEST(ProgressLine, Text) {
    struct Case {
        std::uint64_t done;
        std::uint64_t total;
        double seconds;
        const char* expected;
    };
    // The time left is rounded up and the percentage down: 1380 frames at 96 a second are 14.4 s,
    // shown as 15, and 1499 of 1500 stays at 99%. With no time passed there is no rate to show.
    // From an hour on the seconds are dropped: 9999 s reads 2 h 46 min.
    const Case cases[] = {
        {0, 1500, 0.0, "frame 0 of 1500 (0%)"},
        {120, 1500, 0.0, "frame 120 of 1500 (8%)"},
        {120, 1500, 1.25, "frame 120 of 1500 (8%), 96.0 frames/s, 15 s left"},
        {100, 10000, 2.0, "frame 100 of 10000 (1%), 50.0 frames/s, 3 min 18 s left"},
        {10, 100000, 1.0, "frame 10 of 100000 (0%), 10.0 frames/s, 2 h 46 min left"},
        {1499, 1500, 10.0, "frame 1499 of 1500 (99%), 149.9 frames/s, 1 s left"},
        {1500, 1500, 10.0, "frame 1500 of 1500 (100%), 150.0 frames/s, 0 s left"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatProgress(c.done, c.total, c.seconds), c.expected) << c.done;
    }
}

// What a line made of frameDone and clear calls wrote, against a clock the
// test sets.
struct Written {
    // open_memstream sets text and size when the stream is flushed or closed, so they are read
    // after fclose. The buffer is the caller's to free.
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* file = open_memstream(&text, &size);
    ~Written() { free(text); }
    std::string close() {
        std::fclose(file);
        return std::string(text, size);
    }
};

TEST(ProgressLine, RewrittenInPlaceAtMostFourTimesASecond) {
    double now = 10.0;
    Written out;
    ProgressLine line(out.file, true, [&] { return now; });
    line.start();
    // Only 10.26 and 10.52 come at least 0.25 s after the start or the last rewrite.
    for (const double at : {10.1, 10.2, 10.26, 10.3, 10.4, 10.52, 10.6}) {
        now = at;
        // The added 0.5 rounds to the nearest frame, since 10.26 - 10.0 may fall just under 0.26.
        line.frameDone(static_cast<std::uint64_t>((at - 10.0) * 100 + 0.5), 200);
    }
    line.clear();
    // A second clear must write nothing: the expected text ends in a single erase.
    line.clear();
    EXPECT_EQ(out.close(), "\rveldrune: frame 26 of 200 (13%), 100.0 frames/s, 2 s left\033[K"
                           "\rveldrune: frame 52 of 200 (26%), 100.0 frames/s, 2 s left\033[K"
                           "\r\033[K");
}

TEST(ProgressLine, NothingWhenNotShown) {
    double now = 0.0;
    Written out;
    ProgressLine line(out.file, false, [&] { return now; });
    line.start();
    for (int i = 1; i <= 10; ++i) {
        // Steps of a whole second would allow a rewrite at each frame, were the line shown.
        now = i;
        line.frameDone(static_cast<std::uint64_t>(i), 10);
    }
    line.clear();
    EXPECT_EQ(out.close(), "");
}

TEST(ProgressLine, WantedOnATerminalUnlessQuiet) {
    // O_NOCTTY keeps the new terminal from becoming the test process's controlling one.
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    EXPECT_TRUE(progressWanted(false, terminal));
    EXPECT_FALSE(progressWanted(true, terminal));
    EXPECT_FALSE(progressWanted(false, pipeEnds[1]));
    close(terminal);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
}

} // namespace
