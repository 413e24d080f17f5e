#pragma once
// Where a replay's frames go: drawn in the window, or offscreen at a size of
// the user's choosing; read back from the buffer they were drawn in; handed
// to the frame writer, whose workers write the PNG files and the video while
// the next frames are drawn.

#include <cstdint>
#include <memory>
#include <string>

#include "app/session_offscreen.h"
#include "record/frame_writer.h"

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
    // The frames drawn ahead and the workers writing them (0: the writer's
    // defaults).
    std::size_t framesAhead = 0;
    unsigned workers = 0;
    // A progress line on standard error.
    bool progress = false;
};

class ReplayCapture {
  public:
    explicit ReplayCapture(const ReplayOutputs& outputs);
    // In the main window's context: the offscreen target and the writer.
    bool start(std::string& error);
    // Before a frame is drawn: the frame draws offscreen, when it does.
    void bind() const;
    // After a frame is drawn, before the swap: the frame shown in the window
    // (the recorded size: windowWidth x windowHeight) and, when frames are
    // written, read back and handed over as `frame`. False with the error
    // once writing has failed.
    bool capture(std::uint64_t frame, int windowWidth, int windowHeight, std::string& error);
    // Writes what is waiting and puts the video at its path.
    bool finish(std::string& error);
    // A replay that does not finish: the video is removed. What is left, to
    // end its line ("; no video written to FILE; DIR holds frames 1 to N
    // only", N the last of the frames written whole); empty without outputs.
    std::string abandon();

  private:
    const ReplayOutputs& outputs_;
    int videoWidth_ = 0;
    int videoHeight_ = 0;
    // Writes the frames off the event thread; null when none are written.
    std::unique_ptr<FrameWriter> writer_;
    // --size: where the frames are drawn; null when in the window.
    std::unique_ptr<OffscreenTarget> target_;
};
