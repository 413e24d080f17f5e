#pragma once

#include <memory>
#include <optional>
#include <utility>

namespace glow {

// Something the program waits for without stopping its event loop: a dialog
// program, a worker thread. Asked on the event thread, between turns of the
// loop, whether it has ended. Destroying it before it has ended stops what
// still runs (a program is killed, a worker is told to stop and joined).
template <class Result> class Pending {
  public:
    virtual ~Pending() = default;
    // The result once it has ended; nothing while it runs. Not asked again
    // after it has given its result.
    virtual std::optional<Result> poll() = 0;
};

// A result there already is: a stand-in for a dialog or a load that is not
// run (a replay, a test).
template <class Result> class Ready final : public Pending<Result> {
  public:
    explicit Ready(Result result) : result_(std::move(result)) {}
    std::optional<Result> poll() override { return result_; }

  private:
    Result result_;
};

// A piece of work made of waits, driven by the event loop.
class GlowJob {
  public:
    virtual ~GlowJob() = default;
    // Goes as far as it can without waiting; true once the job has ended
    // (it is then destroyed). Runs on the event thread as a GLUT callback,
    // never inside another window's handler.
    virtual bool advance() = 0;
    // True while the pointer over our windows should show that the program
    // is busy (a load), false while the user is asked something (a dialog).
    virtual bool busy() const = 0;
};

// Advances the job once at once (so that work with nothing to wait for ends
// inside the caller, as a replay needs) and, unless it ended, hands it to the
// event loop, which advances it every few milliseconds through a GLUT timer.
// While any job runs every window of ours is painted as usual and takes no
// pointer or keyboard input; window manager closes reach their windows at
// once (a window's default close ends the jobs, then the program).
void startJob(std::unique_ptr<GlowJob> job);
// True while a job runs.
bool jobRunning();
// Destroys every running job, so that their programs and workers stop, and
// gives the windows their cursors back. For a program about to end.
void endJobs();

} // namespace glow
