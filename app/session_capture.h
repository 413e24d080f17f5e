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
#include "record/session_options.h"

class ReplayCapture {
  public:
    explicit ReplayCapture(const SessionOptions& options);
    // In the main window's context: the offscreen target and the writer.
    bool start(std::string& error);
    // Before a frame is drawn: the frame draws offscreen, when it does.
    void bind() const;
    // After a frame is drawn, before the swap: the frame shown in the window
    // (the recorded size: windowWidth x windowHeight) and, when frames are
    // written, read back and handed over as the next `copies` output frames
    // (none, one, or more at the session's pace); offscreen, that happens
    // at the next frame's capture or at finish. False with the error once
    // writing has failed.
    bool capture(std::uint64_t copies, int windowWidth, int windowHeight, std::string& error);
    // In the main window's context: hands over the last frame captured,
    // writes what is waiting and puts the video at its path.
    bool finish(std::string& error);
    // A replay that does not finish: the video is removed, and a frame
    // captured but not yet read back is not written. What is left, to end
    // its line ("; no video written to FILE; DIR holds frames 1 to N only",
    // N the last of the frames written whole); empty without outputs.
    std::string abandon();

  private:
    // Reads the bound buffer's lower-left width x height pixels `copies`
    // times and hands them over as the next output frames.
    bool readBack(std::uint64_t copies, int width, int height, std::string& error);
    bool readPending(bool previous, std::uint64_t next, std::string& error);

    const SessionOptions& options_;
    // Output frames the last frame captured offscreen is still to give.
    std::uint64_t pendingCopies_ = 0;
    // Output frames handed over, numbered from 1.
    std::uint64_t written_ = 0;
    int videoWidth_ = 0;
    int videoHeight_ = 0;
    // Writes the frames off the event thread; null when none are written.
    std::unique_ptr<FrameWriter> writer_;
    // --size: where the frames are drawn; null when in the window.
    std::unique_ptr<OffscreenTarget> target_;
};
