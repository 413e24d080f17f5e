// What force panels cost: the real main window, palette and panels driven by
// the toolkit's event loop one turn at a time, panels opened by clicking
// "Create Force" with real X input (XTest: GLUT delivers the press and the
// release to the palette as it does a user's, palette current) and closed by
// deleting them, as a closed panel is. Prints one line per figure:
//
//   rss_kb panels=N         resident memory with N panels open (after the
//                           loop has run a while, so that every window has
//                           painted)
//   rss_kb round=R          resident memory after round R of opening and
//                           closing ten panels
//   first_paint_ms          from the press on "Create Force" to the end of the
//                           new panel's first paint: median and longest of the
//                           panels opened in the rounds
//   frame_gap_ms            longest time between two main-window frames while
//                           ten panels open one after the other, a few turns
//                           apart (each round)
//   fps panels=60           main-window frames per second over a fixed number
//                           of turns with 60 panels open
//   main_thread_ms panels=N the main thread's CPU time per main-window frame
//                           with N panels open (N = 0, 100), against the
//                           minimal program's: veldrune-frame-bench, beside
//                           this program, drawing the same scene with N winds
//                           and lines in a bare GLUT window; medians of
//                           alternating rounds, and their ratio
//   us_per_panel            what each of the 100 panels adds to the main
//                           thread's time per frame
//
// Needs $DISPLAY and the carpet image in the working folder:
//   cd assets && ../build/bench/veldrune-panel-bench [turns for the frame rate]
#include <GL/freeglut.h>
#include <GL/glx.h>
#include <X11/extensions/XTest.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/cloth_window.h"
#include "ui/dialog_process.h"
#include "ui/force_panel.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWarmUpTurns = 100;
// Turns between two panel openings: a panel at a time, as a user clicks.
constexpr int kTurnsBetweenOpenings = 10;
// Turns after a batch of openings or closings before memory is read.
constexpr int kSettleTurns = 100;
constexpr int kPanelsPerRound = 10;
constexpr int kRounds = 3;
constexpr int kFrameRatePanels = 60;
constexpr int kMostPanels = 100;
// A panel that has not painted after this many turns is reported missing.
constexpr int kFirstPaintTurnLimit = 10000;
// Rounds of the comparison with the minimal program.
constexpr int kComparisonRounds = 3;
constexpr int kChildPollMs = 5;
constexpr const char* kMinimalFigure = "main thread ";

double msBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

long residentKb() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            long kb = 0;
            status >> kb;
            return kb;
        }
        status.ignore(1 << 12, '\n');
    }
    return -1;
}

// The main window, timing its own frames.
class BenchWindow : public ClothWindow {
  public:
    void paintFrame() override {
        ClothWindow::paintFrame();
        const Clock::time_point now = Clock::now();
        if (frames > 0)
            longestGapMs = std::max(longestGapMs, msBetween(lastFrame, now));
        lastFrame = now;
        ++frames;
    }

    unsigned long frames = 0;
    Clock::time_point lastFrame;
    double longestGapMs = 0.0;
};

void turns(int n) {
    for (int i = 0; i < n; ++i)
        glutMainLoopEvent();
}

// A click in the middle of the button through the X server, then loop turns
// until the panel it opens exists.
void pressCreateForce(BenchWindow& window) {
    const std::size_t panels = window.forcePanels.size();
    const glow::GlowRect r = window.createForceButton->rect();
    int paletteX = 0;
    int paletteY = 0;
    {
        const glow::ScopedCurrentWindow palette(*window.palette);
        paletteX = glutGet(GLUT_WINDOW_X);
        paletteY = glutGet(GLUT_WINDOW_Y);
    }
    Display* display = glXGetCurrentDisplay();
    XTestFakeMotionEvent(display, DefaultScreen(display), paletteX + r.x + r.width / 2,
                         paletteY + r.y + r.height / 2, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
    for (int turn = 0; window.forcePanels.size() == panels; ++turn) {
        if (turn == kFirstPaintTurnLimit) {
            std::fprintf(stderr, "a click on Create Force opened no panel\n");
            std::exit(1);
        }
        glutMainLoopEvent();
    }
}

// Opens one panel and returns the time from the click to the end of its
// first paint.
double openPanel(BenchWindow& window) {
    const Clock::time_point press = Clock::now();
    pressCreateForce(window);
    const ForcePanel* panel = window.forcePanels.back();
    for (int turn = 0; panel->paintCount() == 0; ++turn) {
        if (turn == kFirstPaintTurnLimit) {
            std::fprintf(stderr, "a panel never painted\n");
            std::exit(1);
        }
        glutMainLoopEvent();
    }
    return msBetween(press, Clock::now());
}

double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The main thread's CPU milliseconds per main-window frame over `n` turns.
double mainThreadMs(BenchWindow& window, int n) {
    const unsigned long framesBefore = window.frames;
    const double start = threadCpuSeconds();
    turns(n);
    return (threadCpuSeconds() - start) * 1e3 / static_cast<double>(window.frames - framesBefore);
}

// The same figure of the minimal program, run as a child with a fixed
// argument list; its line ends "main thread <ms> ms a frame".
double minimalProgramMs(int frames, int panels) {
    const std::string program =
        (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "veldrune-frame-bench")
            .string();
    DialogProcess child({program, std::to_string(frames), "fast", std::to_string(panels)});
    std::optional<DialogRun> run;
    while (!(run = child.poll())) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kChildPollMs));
    }
    const std::string& out = child.output();
    const std::size_t at = out.rfind(kMinimalFigure);
    if (*run != DialogRun::Chosen || at == std::string::npos) {
        std::fprintf(stderr, "%s gave no figure:\n%s", program.c_str(), out.c_str());
        std::exit(1);
    }
    return std::strtod(out.c_str() + at + std::strlen(kMinimalFigure), nullptr);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The main window with the panels open now against the minimal program with
// as many winds and lines, in alternating rounds; returns the window's median.
double compareWithMinimal(BenchWindow& window, int turnCount) {
    const int panels = static_cast<int>(window.forcePanels.size());
    std::vector<double> own;
    std::vector<double> minimal;
    for (int round = 0; round < kComparisonRounds; ++round) {
        own.push_back(mainThreadMs(window, turnCount));
        minimal.push_back(minimalProgramMs(turnCount, panels));
    }
    const double ownMs = median(own);
    const double minimalMs = median(minimal);
    std::printf("main_thread_ms panels=%d %.3f minimal %.3f ratio %.2f\n", panels, ownMs, minimalMs,
                ownMs / minimalMs);
    return ownMs;
}

void closeAllPanels(BenchWindow& window) {
    while (!window.forcePanels.empty())
        delete window.forcePanels.back();
}

} // namespace

int main(int argc, char** argv) {
    glow::Glow::init(argc, argv);
    const int frameRateTurns = argc > 1 ? std::atoi(argv[1]) : 2000;
    auto* window = new BenchWindow();
    turns(kWarmUpTurns);
    std::printf("rss_kb panels=0 %ld\n", residentKb());

    std::vector<double> firstPaints;
    for (int round = 1; round <= kRounds; ++round) {
        window->longestGapMs = 0.0;
        for (int i = 0; i < kPanelsPerRound; ++i) {
            firstPaints.push_back(openPanel(*window));
            turns(kTurnsBetweenOpenings);
        }
        std::printf("frame_gap_ms round=%d %.1f\n", round, window->longestGapMs);
        turns(kSettleTurns);
        if (round == 1)
            std::printf("rss_kb panels=%d %ld\n", kPanelsPerRound, residentKb());
        closeAllPanels(*window);
        turns(kSettleTurns);
        std::printf("rss_kb round=%d %ld\n", round, residentKb());
    }
    std::sort(firstPaints.begin(), firstPaints.end());
    std::printf("first_paint_ms median=%.1f longest=%.1f\n", firstPaints[firstPaints.size() / 2],
                firstPaints.back());
    // Every panel of the rounds is closed again.
    const double noPanelMs = compareWithMinimal(*window, frameRateTurns);

    while (static_cast<int>(window->forcePanels.size()) < kFrameRatePanels) {
        pressCreateForce(*window);
        turns(1);
    }
    turns(kSettleTurns);
    const unsigned long framesBefore = window->frames;
    const Clock::time_point start = Clock::now();
    turns(frameRateTurns);
    glutSetWindow(window->windowNumber());
    glFinish();
    const double seconds = msBetween(start, Clock::now()) / 1000.0;
    std::printf("fps panels=%d %.1f\n", kFrameRatePanels,
                static_cast<double>(window->frames - framesBefore) / seconds);

    while (static_cast<int>(window->forcePanels.size()) < kMostPanels) {
        pressCreateForce(*window);
        turns(1);
    }
    turns(kSettleTurns);
    std::printf("rss_kb panels=%d %ld\n", kMostPanels, residentKb());
    const double mostPanelsMs = compareWithMinimal(*window, frameRateTurns);
    std::printf("us_per_panel %.2f\n", (mostPanelsMs - noPanelMs) * 1e3 / kMostPanels);
    std::fflush(stdout);
    // The process ends here; the windows go with it.
    std::exit(0);
}
