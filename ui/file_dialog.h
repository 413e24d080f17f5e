#pragma once

#include <memory>
#include <string>

#include "glow/modal.h"

// Starts the desktop's modal open-file dialog (zenity, or kdialog when zenity
// is missing), titled "Load Texture", with an "Images" filter of the formats
// Veldrune reads beside "All files"; the event loop polls it. It opens in the
// folder of `lastFile` (the image last loaded) when that folder exists, else
// in the user's home folder. Its result is the full path of the chosen
// regular file, or "" when the user cancels or no dialog can be run; in the
// latter case one line on standard error names the package to install.
// Destroyed early, the dialog is closed.
std::unique_ptr<glow::Pending<std::string>> chooseImageFile(const std::string& lastFile = "");
