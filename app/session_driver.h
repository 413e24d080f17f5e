#pragma once

class ClothWindow;

// What a recording or a replay does at the main window's frame cycle. The
// main window calls it at three points; the rest of the work is the driver's.
class SessionDriver {
  public:
    virtual ~SessionDriver() = default;
    // At the start of every frame, before anything of the frame is drawn or
    // stepped: a replay applies the events recorded before this frame.
    virtual void beforeFrame(ClothWindow& window) = 0;
    // After the frame is drawn, before the buffers are swapped.
    virtual void afterFrame(ClothWindow& window) = 0;
    // True when the main window's size comes from the session, not from the
    // window system.
    virtual bool ownsWindowSize() const = 0;
};
