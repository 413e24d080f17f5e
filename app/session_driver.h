#pragma once

#include <string>

class ClothWindow;
class LoadTextureWaits;
struct TextureLoadResult;

// The reason a recording gives for a load the user cancelled.
constexpr const char* kCancelledLoadReason = "cancelled";

// What a recording or a replay does at the main window's frame cycle. The
// main window calls it at three points of its frame, and "Load Texture" once
// its dialog has answered and once its load has ended; the rest of the work
// is the driver's.
class SessionDriver {
  public:
    virtual ~SessionDriver() = default;
    // Starts in the window, which was made with loadTextureWaits(); false
    // with a one-line message when it cannot.
    virtual bool start(ClothWindow& window, std::string& error) = 0;
    // What the window's "Load Texture" waits for during the session; null:
    // the desktop's.
    virtual LoadTextureWaits* loadTextureWaits() = 0;
    // At the start of every frame, before anything of the frame is drawn or
    // stepped: a replay applies the events recorded before this frame.
    virtual void beforeFrame(ClothWindow& window) = 0;
    // After the frame is drawn, before the buffers are swapped.
    virtual void afterFrame(ClothWindow& window) = 0;
    // True when the main window's size comes from the session, not from the
    // window system.
    virtual bool ownsWindowSize() const = 0;
    // After the open-file dialog of "Load Texture" has answered: the chosen
    // path, or "" when cancelled. Frames drawn while it was open come before.
    virtual void afterFileChoice(ClothWindow& window, const std::string& path) = 0;
    // After "Load Texture" has loaded the chosen file, failed to or been
    // cancelled, and before a failure is shown. Frames drawn while the load
    // ran come before it.
    virtual void afterTextureLoad(ClothWindow& window, const TextureLoadResult& result) = 0;
};
