#include "glow/modal.h"

#include <GL/freeglut.h>

#include <vector>

#include "glow/dispatch.h"
#include "glow/endings.h"
#include "glow/toolkit_state.h"
#include "glow/window.h"

namespace glow {

namespace {

// How often the loop advances its jobs (milliseconds): a dialog's answer or a
// worker's end is seen this late at most.
constexpr unsigned jobTurnMs = 4;

// Owned by the toolkit's state, which is never destroyed, so that an exit
// from inside a job's step never destroys the job under its own feet.
std::vector<std::unique_ptr<GlowJob>>& jobs() {
    return toolkit().jobs.running;
}

void showBusyCursor(bool busy) {
    GlowJobs& state = toolkit().jobs;
    if (busy == state.busyShown)
        return;
    state.busyShown = busy;
    std::vector<GlowSavedCursor>& saved = state.savedCursors;
    if (busy) {
        glowForEachWindow([&](GlowWindow& w) {
            const ScopedCurrentWindow current(w);
            saved.push_back({w.windowNumber(), glutGet(GLUT_WINDOW_CURSOR)});
            glutSetCursor(GLUT_CURSOR_WAIT);
        });
        return;
    }
    for (const GlowSavedCursor& s : saved) {
        if (glowFindWindow(s.windowNumber) == nullptr)
            continue;
        const ScopedCurrentWindow current(s.windowNumber);
        glutSetCursor(s.cursor);
    }
    saved.clear();
}

bool anyBusy() {
    for (const auto& job : jobs())
        if (job->busy())
            return true;
    return false;
}

void advanceJobs(int) {
    toolkit().jobs.timerArmed = false;
    // A signal is ending the program: its jobs learn nothing more (a dialog
    // the handler killed must not read as the user's answer).
    if (endingSignal() != 0)
        return;
    GlowEventScope scope;
    std::vector<std::unique_ptr<GlowJob>>& running = jobs();
    for (std::size_t i = 0; i < running.size();) {
        if (running[i]->advance())
            running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
    showBusyCursor(anyBusy());
    if (!running.empty()) {
        toolkit().jobs.timerArmed = true;
        glutTimerFunc(jobTurnMs, advanceJobs, 0);
    }
}

} // namespace

void startJob(std::unique_ptr<GlowJob> job) {
    if (job->advance())
        return;
    jobs().push_back(std::move(job));
    showBusyCursor(anyBusy());
    if (!toolkit().jobs.timerArmed) {
        toolkit().jobs.timerArmed = true;
        glutTimerFunc(jobTurnMs, advanceJobs, 0);
    }
}

bool jobRunning() {
    return !jobs().empty();
}

void endJobs() {
    // Taken out first: a job's destructor may look at what still runs.
    std::vector<std::unique_ptr<GlowJob>> ending;
    ending.swap(jobs());
    ending.clear();
    showBusyCursor(false);
}

} // namespace glow
