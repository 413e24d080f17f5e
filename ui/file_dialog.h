#pragma once

#include <memory>
#include <string>

#include "glow/modal.h"

// Starts the desktop's modal open-file dialog (zenity, or kdialog when zenity
// is missing), opened in the user's home folder; the event loop polls it.
// Its result is the full path of the chosen regular file, or "" when the user
// cancels or no dialog can be run; in the latter case one line on standard
// error names the package to install. Destroyed early, the dialog is closed.
std::unique_ptr<glow::Pending<std::string>> chooseImageFile();
