#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/exit_status.h"
#include "app/session_driver.h"
#include "app/session_offscreen.h"
#include "app/session_picture.h"
#include "glow/input_tap.h"
#include "record/frame_writer.h"
#include "record/session.h"

class ClothWindow;

struct ReplayOutputs {
    // Every frame as DIR/frame-NNNNNN.png, numbered from 1; empty: none.
    std::string framesDir;
    // Every frame into a video through ffmpeg (found at `ffmpeg`); empty: none.
    std::string videoPath;
    std::string ffmpeg;
    int fps = 60;
    // --size: frames drawn offscreen at this size (0: the window's).
    int renderWidth = 0;
    int renderHeight = 0;
    // Frame files may replace those of an earlier render.
    bool overwrite = false;
    // False: frames are rendered without comparing their hashes.
    bool check = true;
};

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
// ExitStatus::Interrupted. Once ended, every hook does nothing: no event is
// applied and no frame captured or compared.
class SessionReplay : public SessionDriver, public glow::GlowInputTap {
  public:
    // `onEnd` is called once, as the hook whose work ended the replay
    // returns (beforeFrame, afterFrame or windowClosed): the program exits
    // there with the status, a test notes it and paints on.
    SessionReplay(Session session, ReplayOutputs outputs,
                  std::function<void(const ReplayEnd&)> onEnd);
    ~SessionReplay() override;
    bool start(ClothWindow& window, std::string& error);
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
    // The watch's turn: paints the next frame when the window was not
    // painted since the last turn (covered or minimised).
    void paintIfUnseen();

  private:
    void apply(ClothWindow& window, const SessionEvent& event);
    // Takes the next event of `kind`: the first held answer, or else the
    // next in the session past the frames, size changes and panel closes
    // recorded while a dialog or a load ran (they keep their places);
    // diverges with `missing` when there is none. Nothing once ended.
    std::optional<SessionEvent> takeAhead(SessionEventKind kind, const char* missing);
    // True when the load's recorded outcome, next to be taken, is a cancel.
    bool loadWasCancelled() const;
    // The first event at or after `index` that is none of a frame, a size or
    // a panel's close: what may happen while a dialog or a load runs.
    std::size_t pastEventsDuringAJob(std::size_t index) const;
    // A "Load Texture" press whose dialog and load ran while frames were
    // drawn: held until the frame its load ended before, with its answer and
    // outcome, so that each frame shows the texture the user saw then; a
    // press whose dialog or load the recording ended in (a signal) is
    // dropped. False (nothing held or dropped) for any other event.
    bool holdLoadTexture(ClothWindow& window, const SessionEvent& press, std::uint64_t frame);
    // afterFrame's work while the replay runs: the frame's hashes against the
    // recording's, the frame captured, the end after the last.
    void checkAndCapture(ClothWindow& window);
    void capture(std::uint64_t frame);
    // diverged and interrupted end a running replay (a later end changes
    // nothing), finish one past its last frame; each prints its line and
    // keeps it.
    void diverged(std::uint64_t frame, const std::string& what);
    void interrupted(const std::string& why);
    void finish();
    void endWith(ExitStatus status, std::string line);
    // At the return of a hook: onEnd, once the replay has ended.
    void reportEnd();
    // Ends the outputs of a replay that does not finish: the video is
    // removed, and a line says what is left.
    void abandonOutputs();

    Session session_;
    ReplayOutputs outputs_;
    std::function<void(const ReplayEnd&)> onEnd_;
    std::optional<ReplayEnd> end_;
    bool endReported_ = false;
    ClothWindow* windowOf_ = nullptr;
    unsigned long paintsSeen_ = 0;
    std::size_t next_ = 0;
    std::uint64_t framesDone_ = 0;
    // A held "Load Texture" press, the frame it is applied before, and the
    // dialog's answer and the load's outcome taken out of the session for it.
    std::optional<SessionEvent> heldPress_;
    std::uint64_t heldUntil_ = 0;
    std::vector<SessionEvent> heldAnswers_;
    // The main window's size as recorded, the size frames are read at.
    int width_ = 0;
    int height_ = 0;
    int videoWidth_ = 0;
    int videoHeight_ = 0;
    // Writes the frames off the event thread; null when none are written.
    std::unique_ptr<FrameWriter> writer_;
    // --size: where the frames are drawn; null when in the window.
    std::unique_ptr<OffscreenTarget> target_;
    std::chrono::steady_clock::time_point started_;
    TextureFileHashes textureFiles_;
};

// Before any window opens: every texture file the session names must be
// there with the content it had when it was recorded. One gone from its
// recorded path is looked for by its name in `textureDir` (when given) and
// taken, its path put in the session, only if its content is the same.
bool checkSessionFiles(Session& session, const std::string& textureDir, std::string& error);
// The first recorded size of the main window; false when none is recorded.
bool firstWindowSize(const Session& session, int& width, int& height);
