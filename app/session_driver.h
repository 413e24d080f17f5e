#pragma once

class ClothWindow;

// What a recording or a replay does at the main window's frame cycle. The
// main window calls it at three points of its frame and once after each
// texture load of "Load Texture"; the rest of the work is the driver's.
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
    // After "Load Texture" has loaded the chosen file, or failed to, and
    // before a failure is shown: the texture library's lastFailure tells
    // which. Frames drawn while the dialog and the load ran come before it.
    virtual void afterTextureLoad(ClothWindow& window) = 0;
};
