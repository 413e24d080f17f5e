#pragma once
// What "Load Texture" waits for, in turn: the open-file dialog, the load of
// the chosen file, and for a failure the message window. The main window is
// given one set when it is made: the desktop's, or a replay's, which answers
// from the recording at once (glow::Ready: nothing to wait for).

#include <memory>
#include <string>

#include "glow/modal.h"
#include "render/texture_library.h"

class LoadTextureWaits {
  public:
    virtual ~LoadTextureWaits() = default;
    // The chosen path, or "" when cancelled; opened in the folder of
    // `lastLoaded`, the file "Load Texture" loaded last (empty: none yet).
    virtual std::unique_ptr<glow::Pending<std::string>>
    chooseFile(const std::string& lastLoaded) = 0;
    // The load of `path` under the texture name `name`.
    virtual std::unique_ptr<glow::Pending<TextureLoadResult>>
    startLoad(const std::string& path, const std::string& name) = 0;
    // The message of a failed load, shown until the user closes it.
    virtual std::unique_ptr<glow::Pending<bool>> showError(const std::string& text) = 0;
};

// The desktop's: the dialog program, the load on a worker thread with its
// progress window, the message window.
LoadTextureWaits& desktopLoadTextureWaits();
