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
//                           and lines in a bare GLUT window; median, lowest
//                           and highest of the rounds, and the ratio of the
//                           medians
//   us_per_panel            what each of the 100 panels adds to the main
//                           thread's time per frame, and what each wind and
//                           line adds to the minimal program's: medians of
//                           each round's difference, lowest and highest
//
// Each round measures, one after the other, this program with 100 panels, the
// minimal program with 100, this program with none (the panels closed) and
// the minimal program with none, then opens the 100 panels again: a change of
// the machine's load weighs on every figure of a round alike.
//
// Needs $DISPLAY and the carpet image in the working folder:
//   cd assets && ../build/bench/veldrune-panel-bench [turns per figure [rounds]]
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
#include "tests/physics/scenario.h"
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
constexpr int kDefaultTurns = 2000;
// Rounds of the comparison with the minimal program, by default.
constexpr int kDefaultComparisonRounds = 5;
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

struct Spread {
    double median;
    double lowest;
    double highest;
};

Spread spreadOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return Spread{values[values.size() / 2], values.front(), values.back()};
}

void closeAllPanels(BenchWindow& window) {
    while (!window.forcePanels.empty())
        delete window.forcePanels.back();
}

// Opens panels up to `count`, each with the wind the minimal program gives
// the same place (every second one turned the other way, so that the winds
// cancel and the cloth keeps the shape it has with none).
void openPanelsUpTo(BenchWindow& window, int count) {
    while (static_cast<int>(window.forcePanels.size()) < count) {
        pressCreateForce(window);
        turns(1);
    }
    const std::vector<FrameForce> winds = scenario::panelWinds(count);
    for (int i = 0; i < count; ++i) {
        window.forcePanels[static_cast<std::size_t>(i)]->force =
            winds[static_cast<std::size_t>(i)].force;
    }
    turns(kSettleTurns);
}

void printMainThread(int panels, const Spread& own, const Spread& minimal) {
    std::printf("main_thread_ms panels=%d %.3f (%.3f-%.3f) minimal %.3f (%.3f-%.3f) ratio %.2f\n",
                panels, own.median, own.lowest, own.highest, minimal.median, minimal.lowest,
                minimal.highest, own.median / minimal.median);
}

// The window with 100 panels and with none against the minimal program with
// as many winds and lines, `rounds` rounds of `turnCount` turns a figure.
void compareWithMinimal(BenchWindow& window, int turnCount, int rounds) {
    std::vector<double> own[2];
    std::vector<double> minimal[2];
    std::vector<double> ownPerPanelUs;
    std::vector<double> minimalPerPanelUs;
    for (int round = 0; round < rounds; ++round) {
        openPanelsUpTo(window, kMostPanels);
        const double ownMost = mainThreadMs(window, turnCount);
        const double minimalMost = minimalProgramMs(turnCount, kMostPanels);
        closeAllPanels(window);
        turns(kSettleTurns);
        const double ownNone = mainThreadMs(window, turnCount);
        const double minimalNone = minimalProgramMs(turnCount, 0);
        own[0].push_back(ownNone);
        own[1].push_back(ownMost);
        minimal[0].push_back(minimalNone);
        minimal[1].push_back(minimalMost);
        ownPerPanelUs.push_back((ownMost - ownNone) * 1e3 / kMostPanels);
        minimalPerPanelUs.push_back((minimalMost - minimalNone) * 1e3 / kMostPanels);
    }
    printMainThread(0, spreadOf(own[0]), spreadOf(minimal[0]));
    printMainThread(kMostPanels, spreadOf(own[1]), spreadOf(minimal[1]));
    const Spread ownPanel = spreadOf(ownPerPanelUs);
    const Spread minimalPanel = spreadOf(minimalPerPanelUs);
    std::printf("us_per_panel %.2f (%.2f-%.2f) minimal %.2f (%.2f-%.2f)\n", ownPanel.median,
                ownPanel.lowest, ownPanel.highest, minimalPanel.median, minimalPanel.lowest,
                minimalPanel.highest);
}

} // namespace

int main(int argc, char** argv) {
    glow::Glow::init(argc, argv);
    const int frameRateTurns = argc > 1 ? std::atoi(argv[1]) : kDefaultTurns;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : kDefaultComparisonRounds;
    if (frameRateTurns < 1 || rounds < 1) {
        std::fprintf(stderr, "veldrune-panel-bench: turns and rounds are whole numbers from 1\n");
        return 2;
    }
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
    openPanelsUpTo(*window, kFrameRatePanels);
    const unsigned long framesBefore = window->frames;
    const Clock::time_point start = Clock::now();
    turns(frameRateTurns);
    glutSetWindow(window->windowNumber());
    glFinish();
    const double seconds = msBetween(start, Clock::now()) / 1000.0;
    std::printf("fps panels=%d %.1f\n", kFrameRatePanels,
                static_cast<double>(window->frames - framesBefore) / seconds);

    openPanelsUpTo(*window, kMostPanels);
    std::printf("rss_kb panels=%d %ld\n", kMostPanels, residentKb());
    compareWithMinimal(*window, frameRateTurns, rounds);
    std::fflush(stdout);
    // The process ends here; the windows go with it.
    std::exit(0);
}
