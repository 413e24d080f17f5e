#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

// `veldrune --replay FILE`: plays a recorded session in the same windows.
// Before each frame it applies the events recorded before that frame, through
// the widgets (which show the recorded values) and the main window's hooks;
// the user's input is held meanwhile. After each frame it compares the
// cloth's hash and the picture's with the recording's: on the first
// difference it prints "replay diverged at frame N" with what differed and
// ends the program with ExitStatus::Diverged; after the last recorded frame,
// with ExitStatus::Ok. A window closed or a signal before then ends it with
// ExitStatus::Interrupted.
class SessionReplay : public SessionDriver, public glow::GlowInputTap {
  public:
    SessionReplay(Session session, ReplayOutputs outputs);
    ~SessionReplay() override;
    bool start(ClothWindow& window, std::string& error);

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
    // diverges with `missing` when there is none.
    SessionEvent takeAhead(SessionEventKind kind, const char* missing);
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
    void capture(std::uint64_t frame);
    [[noreturn]] void diverged(std::uint64_t frame, const std::string& what);
    [[noreturn]] void interrupted(const std::string& why);
    [[noreturn]] void finish();
    // Ends the outputs of a replay that does not finish: the video is
    // removed, and a line says what is left.
    void abandonOutputs();

    Session session_;
    ReplayOutputs outputs_;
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
