// The real program under real X input (XTest), measured from outside as a
// user meets it: main-window frames a second at rest and while the palette's
// damping slider is dragged back and forth, alternating in the same run,
// with no force panel and with 20 open; and the program's resident memory as
// panels are opened by clicking "Create Force", up to 100. Frames are counted
// as they reach the X server: every buffer swap of the main window puts its
// picture into the window, which the Damage extension reports.
//
// Prints one line per figure:
//   fps panels=N rest=<median> drag=<median> ratio=<drag/rest>  (and each phase)
//   main_thread_ms_per_frame panels=N rest=<median>  the program's main thread's
//       CPU time (physics, drawing and GL's work on that thread) per frame at rest
//   rss_kb panels=N <kB>
//   rss_kb_per_panel <kB>   growth from 0 to 100 panels, divided by 100
//
// Needs $DISPLAY (an X server without a window manager, such as Xvfb, so
// that windows stay where they are put) and the carpet image in the working
// folder:
//   cd assets && xvfb-run -a -s "-screen 0 1280x1024x24"
//       ../build/bench/veldrune-input-bench ../build/app/veldrune [seconds a phase] [rounds]
// (one command line).
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Palette widgets in window pixels, as the toolkit lays the palette out
// (the same figures as tests/live/ui_lib.sh).
constexpr int kPaletteWidth = 327;
constexpr int kDampingY = 115;
constexpr int kDampingThumbX = 264;
// The drag sweeps this part of the damping track, kDragStep pixels a motion.
constexpr int kDragLeft = 180;
constexpr int kDragRight = 295;
constexpr int kDragStep = 5;
// A motion every 4 ms: 250 a second, what a mouse sends while moving.
constexpr std::chrono::milliseconds kMotionInterval{4};
constexpr int kCreateForceX = 61;
constexpr int kCreateForceY = 542;

// Where the windows are put: the main window at the origin, the palette to
// its right, panels in a staggered row below the main window.
constexpr int kPaletteX = 700;
constexpr int kPanelRowY = 520;
constexpr int kPanelStepX = 40;
constexpr int kPanelStepY = 12;
constexpr int kPanelsInARow = 24;
constexpr int kRestX = 1270;
constexpr int kRestY = 1010;

constexpr int kPanelsForFrameRate = 20;
constexpr int kMostPanels = 100;
constexpr std::chrono::seconds kWindowTimeout{20};

Display* display = nullptr;
int damageEventBase = 0;
pid_t child = 0;

[[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr, "veldrune-input-bench: %s\n", why.c_str());
    if (child > 0)
        kill(child, SIGKILL);
    std::exit(1);
}

Window findByName(Window parent, const std::string& name) {
    char* text = nullptr;
    if (XFetchName(display, parent, &text) != 0 && text != nullptr) {
        const bool match = name == text;
        XFree(text);
        if (match)
            return parent;
    }
    Window root = 0;
    Window up = 0;
    Window* children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(display, parent, &root, &up, &children, &count) != 0) {
        for (unsigned i = 0; i < count && found == 0; ++i)
            found = findByName(children[i], name);
        if (children != nullptr)
            XFree(children);
    }
    return found;
}

int widthOf(Window w) {
    XWindowAttributes a{};
    return XGetWindowAttributes(display, w, &a) != 0 ? a.width : 0;
}

// The window called `name`, once it exists (and, if `width` is given, has
// been laid out to it).
Window waitForWindow(const std::string& name, int width = 0) {
    const auto limit = Clock::now() + kWindowTimeout;
    while (Clock::now() < limit) {
        const Window w = findByName(DefaultRootWindow(display), name);
        if (w != 0 && (width == 0 || widthOf(w) == width))
            return w;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    fail("no window \"" + name + "\"");
}

long residentKb() {
    std::ifstream status("/proc/" + std::to_string(child) + "/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            long kb = 0;
            status >> kb;
            return kb;
        }
        status.ignore(1 << 12, '\n');
    }
    fail("the program has gone");
}

// Frames of `main` reported since the last call: one damage report ends
// with each picture put into the window.
unsigned long framesSince(Window main) {
    unsigned long frames = 0;
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != damageEventBase + XDamageNotify)
            continue;
        const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
        if (damage.drawable == main && !damage.more)
            ++frames;
    }
    return frames;
}

void pointerTo(Window w, int x, int y) {
    int rootX = 0;
    int rootY = 0;
    Window ignored = 0;
    XTranslateCoordinates(display, w, DefaultRootWindow(display), x, y, &rootX, &rootY, &ignored);
    XTestFakeMotionEvent(display, DefaultScreen(display), rootX, rootY, CurrentTime);
    XFlush(display);
}

void button(bool down) {
    XTestFakeButtonEvent(display, 1, down ? True : False, CurrentTime);
    XFlush(display);
}

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Nanoseconds the program's main thread has run on a processor; its thread id
// is the process id.
double mainThreadRunNs() {
    const std::string id = std::to_string(child);
    std::ifstream schedstat("/proc/" + id + "/task/" + id + "/schedstat");
    double ns = 0.0;
    if (!(schedstat >> ns))
        fail("the program has gone");
    return ns;
}

struct RestFigures {
    double framesPerSecond;
    double mainThreadMsPerFrame;
};

// Main-window frames a second over `length`, the pointer parked away, and the
// main thread's CPU time per frame meanwhile.
RestFigures restFigures(Window main, std::chrono::milliseconds length) {
    XTestFakeMotionEvent(display, DefaultScreen(display), kRestX, kRestY, CurrentTime);
    XSync(display, False);
    framesSince(main);
    const auto start = Clock::now();
    const double runStart = mainThreadRunNs();
    unsigned long frames = 0;
    while (Clock::now() - start < length) {
        std::this_thread::sleep_for(kMotionInterval);
        frames += framesSince(main);
    }
    const double run = mainThreadRunNs() - runStart;
    const double perFrame = frames > 0 ? run * 1e-6 / static_cast<double>(frames) : 0.0;
    return RestFigures{static_cast<double>(frames) / seconds(Clock::now() - start), perFrame};
}

double restRate(Window main, std::chrono::milliseconds length) {
    return restFigures(main, length).framesPerSecond;
}

// Main-window frames a second over `length` while the damping thumb is
// dragged back and forth across its track.
double dragRate(Window main, Window palette, std::chrono::milliseconds length) {
    pointerTo(palette, kDampingThumbX, kDampingY);
    button(true);
    XSync(display, False);
    framesSince(main);
    const auto start = Clock::now();
    unsigned long frames = 0;
    int x = kDampingThumbX;
    int step = kDragStep;
    while (Clock::now() - start < length) {
        x += step;
        if (x >= kDragRight || x <= kDragLeft)
            step = -step;
        pointerTo(palette, x, kDampingY);
        std::this_thread::sleep_for(kMotionInterval);
        frames += framesSince(main);
    }
    const double rate = static_cast<double>(frames) / seconds(Clock::now() - start);
    button(false);
    return rate;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void measureFrameRates(Window main, Window palette, int panels, std::chrono::milliseconds phase,
                       int rounds) {
    std::vector<double> rest;
    std::vector<double> restCpu;
    std::vector<double> drag;
    for (int round = 0; round < rounds; ++round) {
        const RestFigures figures = restFigures(main, phase);
        rest.push_back(figures.framesPerSecond);
        restCpu.push_back(figures.mainThreadMsPerFrame);
        drag.push_back(dragRate(main, palette, phase));
        std::printf("fps panels=%d round=%d rest=%.1f drag=%.1f\n", panels, round + 1, rest.back(),
                    drag.back());
    }
    const double r = median(rest);
    const double d = median(drag);
    std::printf("fps panels=%d rest=%.1f drag=%.1f ratio=%.2f\n", panels, r, d, d / r);
    std::printf("main_thread_ms_per_frame panels=%d rest=%.3f\n", panels, median(restCpu));
    std::fflush(stdout);
}

// Clicks "Create Force" and puts the new panel in its place in the row.
void openPanel(Window palette, int number) {
    pointerTo(palette, kCreateForceX, kCreateForceY);
    button(true);
    button(false);
    const Window panel = waitForWindow("Force " + std::to_string(number) + " Control Window");
    const int i = number - 1;
    XMoveWindow(display, panel, (i % kPanelsInARow) * kPanelStepX,
                kPanelRowY + (i % kPanelsInARow) * kPanelStepY);
    XSync(display, False);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: veldrune-input-bench VELDRUNE [seconds a phase] [rounds]\n");
        return 2;
    }
    const std::chrono::milliseconds phase{
        static_cast<long>(1000.0 * (argc > 2 ? std::atof(argv[2]) : 2.0))};
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 3;
    display = XOpenDisplay(nullptr);
    if (display == nullptr)
        fail("cannot open the display");
    int ignored = 0;
    if (!XTestQueryExtension(display, &ignored, &ignored, &ignored, &ignored))
        fail("the X server has no XTest");
    if (!XDamageQueryExtension(display, &damageEventBase, &ignored))
        fail("the X server has no Damage extension");

    child = fork();
    if (child < 0)
        fail("cannot fork");
    if (child == 0) {
        char* const args[] = {argv[1], nullptr};
        execv(argv[1], args);
        std::_Exit(127);
    }
    const Window main = waitForWindow("Veldrune");
    const Window palette = waitForWindow("Cloth Controls", kPaletteWidth);
    XMoveWindow(display, main, 0, 0);
    XMoveWindow(display, palette, kPaletteX, 0);
    XDamageCreate(display, main, XDamageReportRawRectangles);
    XSync(display, False);
    // Let the first frames and the texture load pass.
    restRate(main, phase);

    const long rss0 = residentKb();
    std::printf("rss_kb panels=0 %ld\n", rss0);
    measureFrameRates(main, palette, 0, phase, rounds);
    for (int n = 1; n <= kPanelsForFrameRate; ++n)
        openPanel(palette, n);
    restRate(main, phase);
    std::printf("rss_kb panels=%d %ld\n", kPanelsForFrameRate, residentKb());
    measureFrameRates(main, palette, kPanelsForFrameRate, phase, rounds);
    for (int n = kPanelsForFrameRate + 1; n <= kMostPanels; ++n)
        openPanel(palette, n);
    restRate(main, phase);
    const long rss100 = residentKb();
    std::printf("rss_kb panels=%d %ld\n", kMostPanels, rss100);
    std::printf("rss_kb_per_panel %.0f\n", static_cast<double>(rss100 - rss0) / kMostPanels);
    std::fflush(stdout);
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    return 0;
}
