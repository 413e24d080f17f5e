// veldrune-soak: the simulator exactly as app/main.cpp runs it (same
// ClothWindow, same toolkit event loop), with a frame counter added for long
// scripted sessions. On SIGUSR1, and once more when the process exits, it
// appends one line of key=value pairs to the file named by
// VELDRUNE_SOAK_REPORT (standard error when unset):
//
//   kind       "report" (SIGUSR1) or "exit"
//   frames     frames painted since start
//   fps        frames per second since the previous line
//   gap_ms     longest time between two frames since the previous line
//   finite     1 when every particle's position, previousPosition and
//              acceleration is finite now
//   finite_ever 1 when that held after every frame so far
//   panels     force panels listed now; created: panels made so far
//   textures   items in the "Texture :" popup
//   job        1 while a job of the event loop runs ("Load Texture": its
//              dialog, the load after it, its error window), which takes no
//              input
//   heap_kb    bytes the allocator has handed out and not had back (in use,
//              not resident: tells a leak from a fragmented heap)
//   sanitized  1 in an AddressSanitizer build, whose quarantine keeps freed
//              blocks resident for a while, so that the resident set there
//              says little about leaks
//   ball_*, zoom, yaw, pitch, eye_x, eye_y: the fields input changes
#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__)
// Part of the sanitizer runtime's public interface; GCC ships no header for it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

#include "app/cloth_window.h"
#include "glow/modal.h"
#include "ui/force_panel.h"

namespace {

using Clock = std::chrono::steady_clock;

volatile std::sig_atomic_t reportRequested = 0;

void requestReport(int) {
    reportRequested = 1;
}

bool isFinite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

#if defined(__SANITIZE_ADDRESS__)
constexpr int kSanitized = 1;
// ASan replaces malloc, and glibc's counters then stay at zero; its own
// counter leaves out the blocks held in quarantine.
std::size_t heapInUse() {
    return __sanitizer_get_current_allocated_bytes();
}
#else
constexpr int kSanitized = 0;
// Allocated and not yet freed: small blocks plus the ones mapped on their own.
std::size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}
#endif

double secondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

class SoakWindow : public ClothWindow {
  public:
    explicit SoakWindow(std::FILE* out) : out_(out) {}

    // The product's frame, then the bookkeeping; a report asked for by the
    // signal is written here, on the event thread, between two frames.
    void paintFrame() override {
        ClothWindow::paintFrame();
        const Clock::time_point now = Clock::now();
        longestGap_ = std::max(longestGap_, secondsBetween(lastFrame_, now));
        lastFrame_ = now;
        ++frames_;
        finiteEver_ = finiteEver_ && allParticlesFinite();
        if (reportRequested) {
            reportRequested = 0;
            report("report");
        }
    }

    bool allParticlesFinite() const {
        for (const Cloth* cloth : cloths) {
            for (const Particle& p : cloth->particles) {
                if (!isFinite(p.position) || !isFinite(p.previousPosition) ||
                    !isFinite(p.acceleration)) {
                    return false;
                }
            }
        }
        return true;
    }

    void report(const char* kind) {
        const Clock::time_point now = Clock::now();
        const double interval = secondsBetween(lastReport_, now);
        const double fps =
            interval > 0.0 ? static_cast<double>(frames_ - framesAtLastReport_) / interval : 0.0;
        std::fprintf(out_,
                     "kind=%s frames=%llu fps=%.1f gap_ms=%.1f finite=%d finite_ever=%d "
                     "panels=%zu created=%d textures=%d job=%d heap_kb=%zu sanitized=%d ball_x=%g "
                     "ball_y=%g ball_z=%g "
                     "ball_r=%g zoom=%g yaw=%g pitch=%g eye_x=%g eye_y=%g\n",
                     kind, frames_, fps, longestGap_ * 1000.0, allParticlesFinite() ? 1 : 0,
                     finiteEver_ ? 1 : 0, forcePanels.size(), ForcePanel::panelCount,
                     texturePopup->numItems(), glow::jobRunning() ? 1 : 0, heapInUse() / 1024,
                     kSanitized, static_cast<double>(ballCentre.x),
                     static_cast<double>(ballCentre.y), static_cast<double>(ballCentre.z),
                     static_cast<double>(ballRadius), camera->zoom,
                     static_cast<double>(camera->yaw), static_cast<double>(camera->pitch),
                     static_cast<double>(camera->eye.x), static_cast<double>(camera->eye.y));
        std::fflush(out_);
        lastReport_ = now;
        framesAtLastReport_ = frames_;
        longestGap_ = 0.0;
    }

  private:
    std::FILE* out_;
    unsigned long long frames_ = 0;
    unsigned long long framesAtLastReport_ = 0;
    bool finiteEver_ = true;
    Clock::time_point lastReport_ = Clock::now();
    Clock::time_point lastFrame_ = Clock::now();
    double longestGap_ = 0.0;
};

SoakWindow* soakWindow = nullptr;

// Runs before the toolkit's and GLUT's own exit handling: exit handlers run
// in reverse order, and this one is registered after theirs.
void reportAtExit() {
    soakWindow->report("exit");
}

} // namespace

int main(int argc, char** argv) {
    glow::Glow::init(argc, argv);

    std::FILE* out = stderr;
    if (const char* path = std::getenv("VELDRUNE_SOAK_REPORT")) {
        out = std::fopen(path, "a");
        if (out == nullptr) {
            std::perror(path);
            return 1;
        }
    }

    // Restarted system calls: the file dialog's pipe read and wait must not
    // see the signal.
    struct sigaction action = {};
    action.sa_handler = requestReport;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGUSR1, &action, nullptr);

    soakWindow = new SoakWindow(out);
    std::atexit(reportAtExit);
    glow::Glow::mainLoop();
}
