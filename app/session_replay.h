#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/exit_status.h"
#include "app/load_texture_waits.h"
#include "app/session_capture.h"
#include "app/session_driver.h"
#include "app/session_paint_watch.h"
#include "app/session_picture.h"
#include "app/session_replay_queue.h"
#include "glow/input_tap.h"
#include "record/progress_line.h"
#include "record/session.h"

class ClothWindow;

// How a replay ended: the status the program ends with, and the line the
// replay printed on standard error for it (without its newline).
struct ReplayEnd {
    ExitStatus status = ExitStatus::Ok;
    std::string line;
};

// `veldrune --replay FILE`: plays a recorded session in the same windows.
// Before each frame it applies the events recorded before that frame, through
// the widgets (which show the recorded values) and the main window's hooks;
// the user's input is held meanwhile. After each frame it compares the
// cloth's hash and the picture's with the recording's: on the first
// difference it prints "replay diverged at frame N" with what differed and
// ends with ExitStatus::Diverged; after the last recorded frame, with
// ExitStatus::Ok. A window closed or a signal before then ends it with
// ExitStatus::Interrupted; frames or a video that cannot be written, with
// ExitStatus::OutputFailed. Each end is one line, which says what is left of
// the outputs when they are not all written. While it runs, a progress line
// is shown when asked for. Once ended, every hook does nothing: no event is
// applied and no frame captured or compared.
class SessionReplay : public SessionDriver, public glow::GlowInputTap, public LoadTextureWaits {
  public:
    // `onEnd` is called once, as the hook whose work ended the replay
    // returns (beforeFrame, afterFrame or windowClosed): the program exits
    // there with the status, a test notes it and paints on.
    SessionReplay(Session session, SessionOptions options,
                  std::function<void(const ReplayEnd&)> onEnd);
    ~SessionReplay() override;
    bool start(ClothWindow& window, std::string& error) override;
    LoadTextureWaits* loadTextureWaits() override { return this; }
    // Nothing while the replay runs.
    const std::optional<ReplayEnd>& end() const { return end_; }
    // Frames drawn and checked, from 0; the frame being drawn is one more.
    std::uint64_t framesDone() const { return framesDone_; }

    void beforeFrame(ClothWindow& window) override;
    void afterFrame(ClothWindow& window) override;
    bool ownsWindowSize() const override { return true; }
    void afterFileChoice(ClothWindow& window, const std::string& path) override;
    void afterTextureLoad(ClothWindow& window, const TextureLoadResult& result) override;
    void windowClosed(glow::GlowWindow& w) override;

    // "Load Texture" gets the recorded answer of the dialog instead of a
    // dialog (the press itself is held until the frame the load ended
    // before: ReplayQueue::holdLoadTexture), and its load runs in place, so
    // that the whole of it falls between two frames. A load the user
    // cancelled is not run. A failure is not shown: nobody is there to close
    // its window, and the recording says how the load ended. Once the replay
    // has ended, the dialog answers as cancelled and no load runs.
    std::unique_ptr<glow::Pending<std::string>> chooseFile(const std::string& lastLoaded) override;
    std::unique_ptr<glow::Pending<TextureLoadResult>> startLoad(const std::string& path,
                                                                const std::string& name) override;
    std::unique_ptr<glow::Pending<bool>> showError(const std::string& text) override;

  private:
    // One event taken from the queue before its frame; a "Load Texture"
    // press goes through the queue's hold first.
    void take(ClothWindow& window, const SessionEvent& event, std::uint64_t frame);
    void apply(ClothWindow& window, const SessionEvent& event);
    // The next answer of `kind` for the press being replayed; diverges with
    // `missing` when there is none. Nothing once ended.
    std::optional<SessionEvent> takeAnswer(SessionEventKind kind, const char* missing);
    // afterFrame's work while the replay runs: the frame's hashes against the
    // recording's, the frame captured, the end after the last.
    void checkAndCapture(ClothWindow& window);
    // diverged and interrupted end a running replay (a later end changes
    // nothing), finish one past its last frame; each prints its line and
    // keeps it.
    void diverged(std::uint64_t frame, const std::string& what);
    void interrupted(const std::string& why);
    void outputFailed(const std::string& why);
    void stopEarly(ExitStatus status, const std::string& why);
    void finish();
    void endWith(ExitStatus status, const std::string& text);
    // At the return of a hook: onEnd, once the replay has ended.
    void reportEnd();

    const int version_;
    const std::uint64_t lastFrame_;
    ReplayQueue queue_;
    SessionOptions options_;
    std::function<void(const ReplayEnd&)> onEnd_;
    std::optional<ReplayEnd> end_;
    bool endReported_ = false;
    ClothWindow* windowOf_ = nullptr;
    std::uint64_t framesDone_ = 0;
    // Each frame's time, when the outputs keep the session's pace (version
    // 3 on, without --every-frame); empty: every frame is an output frame.
    std::vector<std::uint64_t> frameTimes_;
    // The main window's size as recorded, the size frames are read at.
    int width_ = 0;
    int height_ = 0;
    ReplayCapture capture_;
    PaintWatch watch_;
    ProgressLine progress_;
    std::chrono::steady_clock::time_point started_;
    // The cloth's first texture as recorded, and the content hash of every
    // texture file the session names, by path.
    std::optional<SessionEvent> defaultTexture_;
    TextureFileHashes textureFiles_;
};
