#pragma once

#include <memory>
#include <string>

#include "glow/modal.h"
#include "render/texture_library.h"

// A load of a file the user chose, polled by the event loop: the library's
// first stage at once, the decoding and the arithmetic on a worker thread,
// the upload once the event loop sees the worker done (TextureLibrary's three
// stages; the GL calls stay on the event thread). A load still running after
// half a second opens a progress window (zenity's, or kdialog's without
// zenity; see ProgressWindow) whose Cancel cancels the load; the load ends
// once the window has closed. Destroyed before it has ended, the load is
// cancelled: the worker stops at its next stage and is joined, nothing is
// uploaded.
std::unique_ptr<glow::Pending<TextureLoadResult>> startTextureLoad(const std::string& path,
                                                                   const std::string& name);
